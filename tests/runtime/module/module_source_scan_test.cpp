// Module source scanning: keyword tests, forward declarations, variable items, export markers
// and the split of a module into declarations and top-level statements.
#include "runtime/module/module_source_scan.h"

#include <gtest/gtest.h>

namespace pelmora77::module {
namespace {

TEST(ModuleSourceScan, ProcedureHeadersCompareKeywordsExactly) {
  struct Case {
    const char* line;
    bool header;
  };
  const Case cases[] = {
      {"Процедура Старт()", true},       {"procedure Start()", true},
      {"Процедура// комментарий", true}, {"Функция Ф(А) Экспорт", true},
      {"Procedure Start()", false},      {"PROCEDURE Start()", false},
      {"ПроцедураСтарт()", false},       {"КонецПроцедуры", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_procedure_header_line(c.line), c.header) << c.line;
  EXPECT_TRUE(is_procedure_end_line("КонецФункции;"));
  EXPECT_TRUE(is_procedure_end_line("endprocedure"));
  EXPECT_FALSE(is_procedure_end_line("EndProcedure"));
}

TEST(ModuleSourceScan, ForwardDeclarations) {
  EXPECT_TRUE(has_forward_declaration("Процедура П(А = \")\") Далее"));
  EXPECT_TRUE(has_forward_declaration("Процедура П() Далее;"));
  EXPECT_FALSE(has_forward_declaration("Процедура П() // Далее"));
  EXPECT_FALSE(has_forward_declaration("Процедура П() Экспорт"));
  EXPECT_FALSE(has_forward_declaration("Процедура П( Далее"));
}

TEST(ModuleSourceScan, VariableDeclarationsAndExportMarkers) {
  EXPECT_TRUE(match_variable_declaration("Перем А;").found);
  EXPECT_TRUE(match_variable_declaration("var a;").found);
  EXPECT_TRUE(match_variable_declaration("Var a;").found);
  EXPECT_FALSE(match_variable_declaration("VAR a;").found);
  EXPECT_EQ(match_variable_declaration("Перем А;").word_end, std::string("Перем").size());
  EXPECT_TRUE(find_export_marker("Перем А Экспорт;"));
  EXPECT_TRUE(find_export_marker("Перем А\tэкспорт;"));
  EXPECT_TRUE(find_export_marker("Function F() EXPORT"));
  EXPECT_FALSE(find_export_marker("Перем Эксп;"));
  EXPECT_FALSE(find_export_marker("Перем \xff Экспорт;"));  // invalid UTF-8 has no marker
}

TEST(ModuleSourceScan, VariableItems) {
  EXPECT_EQ(expand_variable_item("М[3]"),
            (std::vector<std::string>{"М[0]", "М[1]", "М[2]", "М[3]"}));
  EXPECT_EQ(expand_variable_item("М[1024]").size(), 1025u);
  for (const char* unchanged : {"М[1025]", "М[А]", "М[-1]", "М[4294967296]", "[3]", "М"})
    EXPECT_EQ(expand_variable_item(unchanged), std::vector<std::string>{unchanged}) << unchanged;
  EXPECT_EQ(expand_variable_item("М[]"), std::vector<std::string>{"М"});
}

TEST(ModuleSourceScan, CollectsModuleLevelVariablesOnly) {
  const std::string text =
      "Перем А, Б Экспорт; // два имени\n"
      "Перем М[2];\n"
      "Процедура П()\n"
      "  Перем Локальная;\n"
      "КонецПроцедуры\n"
      "Процедура Вперед() Далее\n"
      "Перем В;\n";
  EXPECT_EQ(collect_module_variables(text),
            (std::vector<std::string>{"А", "Б", "М[0]", "М[1]", "М[2]", "В"}));
}

TEST(ModuleSourceScan, SplitsDeclarationsFromStatements) {
  const std::string text =
      "Перем А Экспорт;\n"
      "// комментарий\n"
      "Процедура П()\n"
      "  Т =\n"
      "  \"|текст\n"
      "  |\";\n"
      "  А = 1;\n"
      "КонецПроцедуры\n"
      "Запрос =\n"
      "\"|строка\n"
      "|\";\n"
      "А = 2;\n";
  const ModuleSourceParts without = split_module_text(text, false);
  EXPECT_EQ(without.declarations, "Перем А Экспорт;\n");
  EXPECT_EQ(without.statements, "А = 2;\n");
  const ModuleSourceParts with = split_module_text(text, true);
  EXPECT_EQ(with.declarations, "Перем А Экспорт;\nПроцедура П()\n  А = 1;\nКонецПроцедуры\n");
  EXPECT_EQ(module_top_level_statements(""), "");
  EXPECT_EQ(split_module_text("", true).declarations, "");
}

TEST(ModuleSourceScan, FindsProceduresByFoldedName) {
  const std::string text = "Процедура Открытая() Экспорт\nКонецПроцедуры\nФункция Своя(А)\n";
  EXPECT_TRUE(find_procedure_in_text(text, "открытая", true));
  EXPECT_FALSE(find_procedure_in_text(text, "своя", true));
  EXPECT_TRUE(find_procedure_in_text(text, "своя", false));
  EXPECT_FALSE(find_procedure_in_text(text, "Своя", false));
}

TEST(ModuleSourceScan, TrimAndTimeOfDay) {
  EXPECT_EQ(trim_ascii_whitespace(" \t\r\nА Б\r\n"), "А Б");
  EXPECT_EQ(trim_ascii_whitespace(" \t "), "");
  value::V7Date date;
  date.hour = 9;
  date.minute = 5;
  EXPECT_EQ(time_of_day_text(date), "09.05.00");
}

}  // namespace
}  // namespace pelmora77::module
