// Menu command names, kind words, 64-bit counted fields, layout compaction and search candidates.
#include <gtest/gtest.h>

#include "app/launcher/compact_quoted_text.h"
#include "app/launcher/int64_field.h"
#include "app/launcher/menu_command_names.h"
#include "app/launcher/search_candidates.h"

namespace pelmora77 {
namespace {

TEST(MenuCommandNames, ObjectNameOfCommandText) {
  const struct {
    std::u16string text;
    std::u16string name;
  } cases[] = {
      {u"Справочник.Товары(Выбор)", u"Товары"},
      {u"Документ.Счет:Выбор", u"Счет"},
      {u"Отчет.Продажи;", u"Продажи"},
      {u"Обработка.А.Б  \t", u"Б"},
      {u"Журнал.Все  \r\nещё", u"Все"},
      {u"Справочник", u""},
      {u"Справочник.", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_command_object_name(c.text), c.name);
}

TEST(MenuCommandNames, KindWords) {
  const struct {
    std::u16string word;
    std::u16string kind;
  } cases[] = {
      {u"Справочник", u"catalog"},
      {u"Справочники", u"catalog"},
      {u"Документы", u"document"},
      {u"Журнал", u"journal"},
      {u"Отчеты", u"report"},
      {u"Обработки", u"processing"},
      {u"справочник", u""},
      {u"Отчёт", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(metadata_kind_for_word(c.word), c.kind);
}

TEST(Int64Field, WrittenFieldsReadBack) {
  std::u16string text;
  for (int64_t v : {int64_t{0}, int64_t{-5}, INT64_MAX, INT64_MIN}) write_int64_field(text, v);
  EXPECT_EQ(text.substr(0, 7), u"1:02:-5");
  TextScanner scanner(text);
  for (int64_t expected : {int64_t{0}, int64_t{-5}, INT64_MAX, INT64_MIN}) {
    int64_t value = 1;
    ASSERT_TRUE(read_int64_field(scanner, value));
    EXPECT_EQ(value, expected);
  }
}

TEST(Int64Field, OnlyTheWritersFormIsAccepted) {
  // A non-number or an out-of-range number comes from a damaged file: an error state, not a throw.
  for (std::u16string field : {u"007", u"+7", u" 7", u"7 ", u"-0", u"", u"x", u"--1",
                               u"9223372036854775808", u"1e3", u"٣"}) {
    std::u16string text;
    write_counted_field(text, field);
    write_int64_field(text, 1);
    TextScanner scanner(text);
    int64_t value = 42;
    EXPECT_FALSE(read_int64_field(scanner, value)) << field.size();
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(scanner.ok());
    EXPECT_FALSE(read_int64_field(scanner, value)) << "the error state sticks";
  }
  TextScanner truncated(u"3:12");
  int64_t value = 0;
  EXPECT_FALSE(read_int64_field(truncated, value));
}

TEST(CompactQuotedText, RemovesLayoutOutsideLiterals) {
  const struct {
    std::string text;
    std::string compact;
  } cases[] = {
      {"a = 1 ;\r\n\tb", "a=1;b"},
      {"x = \"a b\t c\"", "x=\"a b\t c\""},
      {"a // comment \"q\r\nb", "ab"},
      {"a // to the end", "a"},
      {"\"say \"\"hi there\"\" now\" x", "\"say \"\"hi there\"\" now\"x"},
      {"\"// not a comment\" y", "\"// not a comment\"y"},
      {"\"open literal  ", "\"open literal  "},
      {"a / b", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact_quoted_text(c.text), c.compact) << c.text;
}

TEST(SearchCandidates, OnlyWellFormedAndNew) {
  std::vector<SearchCandidate> list;
  const struct {
    SearchCandidate candidate;
    bool added;
  } cases[] = {
      {{0, u"Иванов", 0, u""}, true}, {{0, u"Иванов", 0, u""}, false}, {{0, u"", 0, u""}, false},
      {{0, u"a", 1, u""}, false},     {{1, u"", 12, u""}, true},       {{1, u"", 0, u""}, false},
      {{1, u"x", 12, u""}, false},    {{2, u"", 0, u"A-1"}, true},     {{2, u"", 0, u""}, false},
      {{2, u"", 3, u"A-1"}, false},   {{3, u"a", 0, u""}, false},      {{1, u"", 12, u""}, false},
  };
  size_t expected = 0;
  for (const auto& c : cases) {
    add_search_candidate(list, c.candidate);
    if (c.added) ++expected;
    EXPECT_EQ(list.size(), expected);
  }
}

}  // namespace
}  // namespace pelmora77
