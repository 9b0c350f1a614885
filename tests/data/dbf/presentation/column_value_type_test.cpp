#include "data/dbf/presentation/column_value_type.h"

#include <gtest/gtest.h>

#include "metadata/model/application_model.h"

namespace pelmora77::data {
namespace {

TEST(ColumnValueType, TypeWordsFullTextsAndCodes) {
  application::ApplicationModel model;
  application::MetadataObject goods;
  goods.kind = u"catalog";
  goods.id = u"20";
  goods.name = u"Товары";
  model.objects.push_back(goods);
  struct Case {
    const char16_t* kind_word;
    const char16_t* target;
    const char16_t* full_type;
    const char16_t* code;
    int32_t kind;
    const char16_t* metadata;
    bool any;
    int32_t generic;
  };
  const Case cases[] = {
      {u"Справочник", u"", u"", u"", 8, u"", true, 8},
      {u"справочник", u"", u"Справочник.Товары", u"", 8, u"", false, 0},
      {u"catalog", u"20", u"", u"", 8, u"20", false, 0},
      {u"Документ", u"", u"", u"", 10, u"", true, 10},
      {u"", u"", u"Справочник.товары", u"", 8, u"20", false, 0},
      {u"", u"", u"Справочник.Нет", u"", 8, u"", false, 0},
      {u"", u"", u"", u"B", 8, u"", true, 8},
      {u"", u"", u"", u"O", 22, u"Реквизит", false, 0},
      {u"", u"", u"", u"U", 0, u"", true, 0},
      {u"", u"", u"", u"Дата", 5, u"", false, 0},
      {u"", u"", u"", u"N", 6, u"", false, 0},
      {u"", u"", u"", u"Счет", 3, u"", false, 0},  // no chart in the model
      {u"", u"", u"", u"S", 3, u"", false, 0},
  };
  for (const Case& c : cases) {
    application::MetadataParameter attribute;
    attribute.id = u"Реквизит";
    attribute.reference_kind = c.kind_word;
    attribute.reference_target = c.target;
    attribute.aggregate_type = c.full_type;
    attribute.type_code = c.code;
    const ColumnValueType type = describe_column_value_type(model, &attribute);
    SCOPED_TRACE(testing::Message() << c.kind << " " << static_cast<int>(c.code[0]));
    EXPECT_EQ(type.value_kind, c.kind);
    EXPECT_EQ(type.metadata, c.metadata);
    EXPECT_EQ(type.any_object, c.any);
    EXPECT_EQ(type.generic_kind, c.generic);
  }
  EXPECT_EQ(describe_column_value_type(model, nullptr).value_kind, 3);
}

TEST(ColumnValueType, SearchHelpersRankMatches) {
  EXPECT_TRUE(contains_folded(u"x", u""));
  EXPECT_FALSE(contains_folded(u"", u"x"));
  EXPECT_TRUE(contains_folded(u"Гвозди стальные", u"СТАЛЬ"));
  EXPECT_EQ(split_search_words(u"  a \tb  "), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_TRUE(all_search_words_found({u"Гвозди", u"100"}, u"гвоз 10"));
  EXPECT_FALSE(all_search_words_found({u"Гвозди"}, u"гвоз 10"));
  EXPECT_EQ(rank_search_match(u"100", {u"100", u"Гвозди"}, u"100"), 0);
  EXPECT_EQ(rank_search_match(u"7", {u"7", u"Гвозди"}, u"гвозди"), 1);
  EXPECT_EQ(rank_search_match(u"7", {u"7", u"Гвозди стальные"}, u"сталь"), 2);
  EXPECT_EQ(rank_search_match(u"7", {u"7", u"Гвозди"}, u"озд"), 3);
  EXPECT_EQ(rank_search_match(u"7", {u"7", u"Гвозди"}, u"шуруп"), 4);
  EXPECT_EQ(rank_search_match(u"", {u"", u"x"}, u""), 1);
  EXPECT_EQ(rank_search_match(u"", {u"y", u"x"}, u""), 3);
}

}  // namespace
}  // namespace pelmora77::data
