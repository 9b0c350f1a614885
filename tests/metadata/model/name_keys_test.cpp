// Every name folding of the model loaders and queries, as tables of cases.
#include "metadata/model/name_keys.h"

#include <gtest/gtest.h>

namespace pelmora77::application {
namespace {

TEST(NameKeys, Foldings) {
  struct Case {
    std::u16string input, trimmed, folded, compact, journal;
  };
  const Case cases[] = {
      {u"  Товары\u00FF", u"Товары", u"  товары\u00FF", u"товары", u"Товары\u00FF"},
      {u"Основной план \u00A0счетов", u"Основной план \u00A0счетов", u"основной план \u00A0счетов",
       u"основнойплансчетов", u"Основнойплан\u00A0счетов"},
      {u"ЁЛКА Ёж", u"ЁЛКА Ёж", u"ёлка ёж", u"ёлкаёж", u"ЁЛКАЁж"},
      {u"Nom_Er-1.A", u"Nom_Er-1.A", u"nom_er-1.a", u"nom_er-1.a", u"nomer1a"},
      {std::u16string(u"\0x\u3000", 3), u"x", std::u16string(u"\0x\u3000", 3), u"x",
       std::u16string(u"\0x", 2)},
      {u"ÄÖ", u"ÄÖ", u"ÄÖ", u"ÄÖ", u"ÄÖ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_metadata_text(c.input), c.trimmed);
    EXPECT_EQ(fold_name_case(c.input), c.folded);
    EXPECT_EQ(compact_name_key(c.input), c.compact);
    EXPECT_EQ(journal_name_key(c.input), c.journal);
  }
  EXPECT_EQ(compact_name_key(u"Основной план  счетов"), compact_name_key(u"основнойпланСЧЕТОВ"));
}

TEST(NameKeys, IdsAndNumbers) {
  EXPECT_TRUE(is_metadata_id_text(u"-"));
  EXPECT_TRUE(is_metadata_id_text(u"1-2"));
  EXPECT_FALSE(is_metadata_id_text(u""));
  EXPECT_FALSE(is_metadata_id_text(u"12a"));
  struct Number {
    const char16_t* text;
    int32_t value;
  };
  const Number numbers[] = {{u"12", 12}, {u" +7", 7}, {u"12 ", 0},
                            {u"", 0},    {u"-5", 0},  {u"99999999999", 2147483647},
                            {u"x", 0}};
  for (const Number& n : numbers) EXPECT_EQ(parse_non_negative_decimal(n.text), n.value);
  EXPECT_EQ(parse_stoi(u"12abc"), 12);
  EXPECT_EQ(parse_stoi(u" -2147483648"), -2147483647 - 1);
  EXPECT_THROW(parse_stoi(u"abc"), std::invalid_argument);
  EXPECT_THROW(parse_stoi(u"2147483648"), std::out_of_range);
  EXPECT_EQ(parse_stoll(u"9223372036854775807"), INT64_MAX);
  EXPECT_THROW(parse_stoll(u""), std::invalid_argument);
  EXPECT_EQ(parse_stoul(u"3x"), 3u);
  EXPECT_GT(parse_stoul(u"-1"), 4u);
  try {
    parse_stoll(u"-");
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "invalid stoll argument");
  }
}

TEST(NameKeys, ThirtyTwoBitUnsignedConversion) {
  struct Case {
    const char16_t* text;
    uint32_t value;
  };
  const Case cases[] = {{u"3", 3u},           {u"+12x", 12u},       {u" 4294967295", 4294967295u},
                        {u"-1", 4294967295u}, {u"-4294967295", 1u}, {u"007", 7u}};
  for (const Case& c : cases) EXPECT_EQ(parse_stoul32(c.text), c.value);
  for (const char16_t* text : {u"", u"x1", u"-", u"+ 1"}) {
    EXPECT_THROW(parse_stoul32(text), std::invalid_argument);
  }
  for (const char16_t* text : {u"4294967296", u"-4294967296", u"99999999999999999999"}) {
    EXPECT_THROW(parse_stoul32(text), std::out_of_range);
  }
}

TEST(NameKeys, InvariantUpperName) {
  EXPECT_EQ(invariant_upper_name(u""), u"");
  EXPECT_EQ(invariant_upper_name(u"Общий ёж deadBEEF"), u"ОБЩИЙ ЁЖ DEADBEEF");
  EXPECT_EQ(invariant_upper_name(u"äß1"), u"Äß1");  // length never changes
}

TEST(NameKeys, EqualFolded) {
  struct Case {
    const char16_t* left;
    const char16_t* right;
    bool equal;
  };
  const Case cases[] = {
      {u"ёлка", u"ЁЛКА", true},
      {u"Номер", u"номеР", true},
      {u"LineNo", u"LINENO", true},
      {u"Код", u"Коды", false},
      {u"Код", u"Kод", false},
      {u"", u"", true},
      {u"Äpfel", u"äPFEL", true},
      {u"Е", u"Ё", false},
      {u"ПометкаУдаления", u"пометкаудаления", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_folded(c.left, c.right), c.equal) << std::u16string(c.left).size();
    EXPECT_EQ(equal_folded(c.right, c.left), c.equal);
  }
}

TEST(NameKeys, SrcMetadataIdsAndIdentities) {
  struct Id {
    const char16_t* text;
    bool accepted;
  };
  const Id ids[] = {{u"0", false},  {u"012", false},        {u"+5", false},
                    {u"-5", false}, {u"4294967296", false}, {u"1234567890123456789012345", false},
                    {u"", false},   {u"12a", false},        {u"4294967295", true},
                    {u"7", true}};
  for (const Id& id : ids) EXPECT_EQ(is_src_metadata_id(id.text), id.accepted) << id.accepted;

  using Segments = std::vector<std::u16string>;
  EXPECT_EQ(split_identity(u""), Segments{u""});
  EXPECT_EQ(split_identity(u"Справочник.Валюты"), (Segments{u"Справочник", u"Валюты"}));
  EXPECT_EQ(split_identity(u"a..b"), (Segments{u"a", u"", u"b"}));
  EXPECT_EQ(split_identity(u"a.b."), (Segments{u"a", u"b", u""}));
  EXPECT_EQ(split_identity(u"."), (Segments{u"", u""}));
}

TEST(NameKeys, SplitQuotedFields) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> fields;
  };
  const Case cases[] = {
      {u"{\"a,b\",\"c\"\"d\"}", {u"a,b", u"c\"d"}},
      {u"{\"x\",", {u"x", u""}},
      {u"{\"1\",\"A\",\"\",\"\"},", {u"1", u"A", u"", u"", u""}},
      {u"{\"1\",\"A\",\"\",\"\"}", {u"1", u"A", u"", u""}},
      {u"{\"open", {u"open"}},
      {u"{\"1\",\"\"}", {u"1", u""}},
      {u"", {}},
      {u"}", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_quoted_fields(c.line), c.fields);
  EXPECT_EQ(pick_display_string({u"1", u"A", u"B", u"C"}), u"C");
  EXPECT_EQ(pick_display_string({u"1", u"A", u"B", u""}), u"A");
  EXPECT_EQ(pick_display_string({u"1"}), u"");
}

TEST(NameKeys, KindWords) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"  Справочники ", u"catalog"},
      {u"Catalogue", u"catalog"},
      {u"Enum", u"enum"},
      {u"ОТЧЁТ", u"отчёт"},
      {u"Отчет", u"report"},
      {u"ОБРАБОТКИ", u"processing"},
      {u"Журнал", u"journal"},
      {u"документ", u"document"},
  };
  for (const auto& [input, canonical] : cases) EXPECT_EQ(normalize_object_kind(input), canonical);
  EXPECT_EQ(object_kind_word(1), u"constant");
  EXPECT_EQ(object_kind_word(6), u"processing");
  EXPECT_EQ(object_kind_word(7), u"");
}

}  // namespace
}  // namespace pelmora77::application

namespace pelmora77::form {
namespace {

TEST(IdentifierMatching, FoldingDropsSeparatorsAndLowersLatinAndCyrillic) {
  struct Case {
    std::u16string name, folded;
  };
  const Case cases[] = {
      {u"Пометка удаления", u"пометкаудаления"},
      {u"IS_MARK-x\u3000Y", u"ismarkxy"},
      {u"ЁЛКА ёж Ee", u"ёлкаёжee"},
      {u"Ёе", u"ёе"},  // е and ё stay different
      {u"\u00A0Ä.1", u"\u00A0Ä.1"},
      {u"-_ ", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold_identifier(c.name), c.folded) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(compare_folded(c.name, c.folded), 0);
  }
  EXPECT_LT(compare_folded(u"ab", u"A B C"), 0);
  EXPECT_GT(compare_folded(u"b", u"A_C"), 0);
}

TEST(IdentifierMatching, SameIdentifierAndNamesMatch) {
  struct Case {
    std::u16string a, b;
    bool same, match;
  };
  const Case cases[] = {
      {u"", u"", false, false},
      {u"-", u"", true, false},  // both fold to nothing; names_match refuses an empty name
      {u"", u"-", false, false},
      {u"Пометка удаления", u"ISMARK", true, true},
      {u"пометкаудаления", u"ПометкаУдаления", true, true},
      {u"Дата", u"DATE", true, true},
      {u"Номер", u"НомерДок", true, true},
      {u"DOCNO", u"Номер", true, true},
      {u"Номер", u"Код", false, false},
      {u"Проведен", u"Проведён", true, true},
      {u"Сумма_Итог", u"СуммаИтог", true, false},
      {u"Сумма_Итог", u"сумма_итог", true, true},
      {u"Сумма_Код", u"CODE", false, false},
      {u"Цена", u"Цена ", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_identifier(c.a, c.b), c.same) << std::string(c.a.begin(), c.a.end());
    EXPECT_EQ(names_match(c.a, c.b), c.match) << std::string(c.a.begin(), c.a.end());
  }
}

TEST(IdentifierMatching, StandardFieldGroupsAndRoles) {
  EXPECT_EQ(standard_field_synonyms().size(), 13u);
  EXPECT_EQ(standard_field_index().size(), 31u);
  struct Case {
    std::u16string name;
    int32_t group, role;
  };
  const Case cases[] = {
      {u"Код", 1, standard_role_code},
      {u"descr", 2, standard_role_description},
      {u"Полн Наименование", 3, standard_role_none},
      {u"Группа", 4, standard_role_is_folder},
      {u"PARENT_ID", 5, standard_role_parent},
      {u"Владелец", 0, standard_role_owner},
      {u"НомерДок", 8, standard_role_number},
      {u"Номер", 8, standard_role_none},
      {u"Дата", 7, standard_role_none},
      {u"DATE", 7, standard_role_date},
      {u"Проведён", 9, standard_role_posted},
      {u"LINENO", 11, standard_role_line_number},
      {u"IDDOC", 13, standard_role_identifier},
      {u"Автор", 10, standard_role_none},
      {u"Сумма", 0, standard_role_none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standard_field_group(c.name), c.group) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(standard_field_role(c.name), c.role) << std::string(c.name.begin(), c.name.end());
  }
}

TEST(IdentifierMatching, NameListsKeepOneSpellingPerFoldedName) {
  EXPECT_EQ(name_with_synonyms(u"номер"),
            (std::vector<std::u16string>{u"номер", u"НомерДок", u"DOCNO"}));
  EXPECT_EQ(name_with_synonyms(u"Сумма"), std::vector<std::u16string>{u"Сумма"});
  EXPECT_TRUE(name_with_synonyms(u"").empty());
  std::vector<std::u16string> names{u"Цена"};
  add_unique_name(names, u"ЦЕНА");
  add_unique_name(names, u"");
  add_unique_name(names, u"Ц_ена");
  add_unique_name(names, u"Цена2");
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Цена", u"Цена2"}));
}

}  // namespace
}  // namespace pelmora77::form
