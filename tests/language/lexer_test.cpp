// Keywords, the statement splitter and the expression tokenizer.
#include "language/source/lexer.h"

#include <gtest/gtest.h>

namespace pelmora77::module {
namespace {

TEST(Keywords, CanonicalSpellingInAnyCaseAndLanguage) {
  const struct {
    const char* word;
    const char* canonical;
  } cases[] = {
      {"ПРОЦЕДУРА", "Процедура"},
      {"procedure", "Процедура"},
      {"Procedure", "Процедура"},
      {"Процедура1", ""},
      {"ELSIF", "ИначеЕсли"},
      {"exception", "Исключение"},
      {"конеццикла", "КонецЦикла"},
      {"to", "По"},
      {"Экспорт", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_keyword(c.word), c.canonical) << c.word;
}

TEST(Keywords, CanonicalizationSparesStringsAndComments) {
  EXPECT_EQ(canonicalize_keywords("if a then b = \"then\"; endif;//endif"),
            "Если a Тогда b = \"then\"; КонецЕсли;//endif");
  // Inside a string, even after a doubled quote, the word stays.
  EXPECT_EQ(canonicalize_keywords("x = \"a\"\"then\" + to"), "x = \"a\"\"then\" + По");
}

TEST(Splitter, StatementsAndSemicolonBits) {
  const StatementList list = split_statements("А = 1; Б = 2");
  ASSERT_EQ(list.statements.size(), 2u);
  EXPECT_EQ(list.statements[0], "А = 1");
  EXPECT_TRUE(list.ended_by_semicolon[0]);
  EXPECT_EQ(trim_blanks(list.statements[1]), "Б = 2");
  EXPECT_FALSE(list.ended_by_semicolon[1]);
}

TEST(TextHelpers, TrimSpacesUtf16TouchesOnlySpaces) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"  абв  ", u"абв"}, {u"\tа б\n", u"\tа б\n"}, {u"    ", u""}, {u"", u""}, {u" \t ", u"\t"}};
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_spaces_utf16(text), trimmed);
}

TEST(Splitter, OneLineBlockHeadersStandApart) {
  const struct {
    const char* statement;
    std::vector<std::string> pieces;
  } cases[] = {
      {"Если Н < 3 Тогда Перейти ~М", {"Если Н < 3 Тогда", "Перейти ~М"}},
      {"Для И = 1 По 3 Цикл С = С + И", {"Для И = 1 По 3 Цикл", "С = С + И"}},
      {"Исключение Сообщить(1)", {"Исключение", "Сообщить(1)"}},
      {"Иначе Пока А Цикл А = А - 1", {"Иначе", "Пока А Цикл", "А = А - 1"}},
      {"Если А Тогда Попытка Ф()", {"Если А Тогда", "Попытка", "Ф()"}},
      {"Если А = \" Тогда Б\" Тогда В = 1", {"Если А = \" Тогда Б\" Тогда", "В = 1"}},
      {"Если А Тогда // Б = 1", {"Если А Тогда // Б = 1"}},
      {"Если А Тогда", {"Если А Тогда"}},
      {"ЕслиА = 1", {"ЕслиА = 1"}},
      {"Пока А < Цикла", {"Пока А < Цикла"}},
      {"ИначеЕсли Б Тогда В()", {"ИначеЕсли Б Тогда", "В()"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_compound_statement(c.statement), c.pieces) << c.statement;
}

TEST(Splitter, JoinsContinuationLines) {
  const struct {
    const char* text;
    const char* first;
  } cases[] = {
      {"Пока А < 10\nЦикл", "Пока А < 10 Цикл"},
      {"Для Н = 1 По 10\nЦикл", "Для Н = 1 По 10 Цикл"},
      {"А = Б +\nВ;", "А = Б + В"},
      {"А = Б\n+ В;", "А = Б + В"},
      {"Ф(А,\nБ);", "Ф(А, Б)"},
      {"Перем А,\nБ;", "Перем А, Б"},
  };
  for (const auto& c : cases) {
    const StatementList list = split_statements(c.text);
    ASSERT_FALSE(list.statements.empty()) << c.text;
    EXPECT_EQ(list.statements[0], c.first) << c.text;
  }
}

TEST(Splitter, StringAcrossLinesStaysOneStatement) {
  const StatementList list = split_statements("А = \"раз\n|два\";\nБ = 1;");
  ASSERT_GE(list.statements.size(), 2u);
  EXPECT_EQ(list.statements[0], "А = \"раз\n|два\"");
  const std::vector<SourceToken> tokens = tokenize_expression("\"раз\n|два\"");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].kind, token_kind::string);
  EXPECT_EQ(tokens[0].text, "раз\r\nдва");
}

// Each statement's place in the text, with surrounding blanks left out of the comparison:
// joined lines and strings across lines reach from the first line to the last.
TEST(Splitter, PlacesCoverEachStatementsText) {
  const struct {
    const char* text;
    std::vector<std::string> places;
  } cases[] = {
      {"А = 1; Б = 2;", {"А = 1", "Б = 2", ""}},
      {"  А = 1 +\n    2;\nБ = 3;", {"А = 1 +\n    2", "", "", "Б = 3", ""}},
      {"А = \"раз\n|два\";\nБ = 1;", {"А = \"раз\n|два\"", "", "Б = 1", ""}},
      {"Для И = 1 По 3\nЦикл\nКонецЦикла;", {"Для И = 1 По 3\nЦикл", "", "КонецЦикла", ""}},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    const StatementList list = split_statements(text);
    ASSERT_EQ(list.places.size(), list.statements.size()) << text;
    std::vector<std::string> covered;
    for (size_t i = 0; i < list.places.size(); ++i) {
      const StatementPlace& place = list.places[i];
      ASSERT_LE(place.start, place.end) << text;
      ASSERT_LE(place.end, text.size()) << text;
      covered.push_back(list.statements[i].empty() ? std::string()
                                                   : trim_blanks(std::string_view(text).substr(
                                                         place.start, place.end - place.start)));
    }
    EXPECT_EQ(covered, c.places) << text;
  }
}

std::vector<int32_t> kinds_of(const char* text) {
  std::vector<int32_t> kinds;
  for (const SourceToken& token : tokenize_expression(text)) kinds.push_back(token.kind);
  return kinds;
}

TEST(Tokenizer, KindsOfTheTable) {
  const struct {
    const char* text;
    std::vector<int32_t> kinds;
  } cases[] = {
      {"А <= Б <> В >= Г", {3, 10, 3, 12, 3, 13, 3, 19}},
      {"1.5 + 2 * (3 - 4) / 5 % 6", {0, 4, 0, 6, 16, 0, 5, 0, 17, 7, 0, 8, 0, 19}},
      {"1.", {0, 15, 19}},
      {"'20200101'", {2, 19}},
      {"'2020", {20, 19}},
      {"\"abc", {20, 19}},
      {"Имя[]", {20, 19}},
      {"Имя[1", {20, 19}},
      {"?(а, б, в)", {3, 16, 3, 18, 3, 18, 3, 17, 19}},
      {"а # б", {3, 20, 3, 19}},
      {"А.Б(1)", {3, 15, 3, 16, 0, 17, 19}},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds_of(c.text), c.kinds) << c.text;
}

TEST(Tokenizer, TextsOfLiteralsAndBracketNames) {
  const std::vector<SourceToken> tokens = tokenize_expression("Имя[1] + \"a\"\"b\" + '01.02.20'");
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(tokens[0].text, "Имя[1]");
  EXPECT_EQ(tokens[2].text, "a\"b");
  EXPECT_EQ(tokens[4].text, "01.02.20");
  EXPECT_EQ(single_string_literal(" \"x\" "), "x");
  EXPECT_EQ(single_string_literal("\"x\" + 1"), std::nullopt);
}

TEST(Tokenizer, ArgumentCounting) {
  const struct {
    const char* text;
    int32_t count;
    bool valid;
  } cases[] = {{"f()", 0, true},  {"f(а, б)", 2, true}, {"f(а,,б)", 0, false},
               {"f(а", 0, false}, {"f", 0, true},       {"f((1,2), 3)", 2, true}};
  for (const auto& c : cases) {
    const auto [count, valid] = count_call_arguments(tokenize_expression(c.text), 0);
    EXPECT_EQ(valid, c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(count, c.count) << c.text;
    }
  }
}

TEST(Labels, ParseAndReject) {
  EXPECT_EQ(parse_label("~Метка:", true), "метка");
  EXPECT_EQ(parse_label("~1М:", true), "1м");
  EXPECT_EQ(parse_label("~М-1:", true), std::nullopt);
  EXPECT_EQ(parse_label("~:", true), std::nullopt);
  EXPECT_EQ(parse_label("~М", true), std::nullopt);
  EXPECT_EQ(parse_label(" ~М ", false), "м");
}

TEST(TextHelpers, AssignmentDeclarationAndComments) {
  EXPECT_EQ(find_assignment("А = Б = В"), std::string_view("А ").size());
  EXPECT_EQ(find_assignment("Ф(А = 1)"), std::nullopt);
  EXPECT_EQ(find_assignment("А <= 1"), std::nullopt);
  EXPECT_EQ(find_assignment("\"=\" + '=' "), std::nullopt);
  EXPECT_TRUE(is_variable_declaration("Перем А;"));
  EXPECT_TRUE(is_variable_declaration("VAR а"));
  EXPECT_FALSE(is_variable_declaration("Переменная = 1"));
  EXPECT_EQ(strip_comment("а = \"//\" // б"), "а = \"//\" ");
}

TEST(TextHelpers, NameListsAndLoopHeaders) {
  EXPECT_TRUE(is_name_list("А, Б[3], В"));
  EXPECT_TRUE(is_name_list("А,"));
  EXPECT_FALSE(is_name_list("А[]"));
  EXPECT_FALSE(is_name_list("А[3"));
  EXPECT_FALSE(is_name_list("А-Б"));
  EXPECT_FALSE(is_name_list(""));
  EXPECT_TRUE(is_open_loop_header("Для Н = 1 По 3"));
  EXPECT_FALSE(is_open_loop_header("Для Н = 1 По 3 Цикл"));
  EXPECT_FALSE(is_open_loop_header("Длина = 1"));
  std::string header = "Пока А < 3 Цикл";
  EXPECT_EQ(find_loop_keyword(header), std::string_view("Пока А < 3").size());
  header = "Пока (А < 3)Цикл";
  EXPECT_EQ(find_loop_keyword(header), std::string_view("Пока (А < 3)").size());
  EXPECT_EQ(header, "Пока (А < 3) Цикл");
}

TEST(TextHelpers, IdentifiersSkipStringsAndComments) {
  std::unordered_set<std::string> words;
  std::unordered_set<std::string> indexed;
  collect_identifiers("А = Б [1] + \"В\" // Г", words, indexed);
  EXPECT_EQ(words, (std::unordered_set<std::string>{"а", "б", "1"}));
  EXPECT_EQ(indexed, (std::unordered_set<std::string>{"б"}));
}

TEST(TextHelpers, KeywordAcrossLines) {
  const std::vector<std::string> lines = {"Если А", "И Б Тогда", "Х = 1"};
  std::string statement = lines[0];
  size_t index = 0;
  EXPECT_GT(find_keyword_across_lines(statement, " Тогда", " тогда", lines, index), 0);
  EXPECT_EQ(statement, "Если А И Б Тогда");
  EXPECT_EQ(index, 1u);
}

}  // namespace
}  // namespace pelmora77::module
