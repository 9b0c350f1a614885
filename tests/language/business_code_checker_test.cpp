// The business-code checker's verdicts.
#include "language/source/business_code_checker.h"

#include <gtest/gtest.h>

namespace pelmora77::module {
namespace {

CheckerCandidate button(int32_t id, std::string action, bool visible = true) {
  return {id, "Кнопка" + std::to_string(id), std::move(action), visible, true, true};
}

const char* const kReport =
    "Процедура Сформировать()\n"
    "\tТаб = СоздатьОбъект(\"ТабличныйДокумент\");\n"
    "\tТаб.Вывести();\n"
    "\tТаб.Показать();\n"
    "КонецПроцедуры\n";

TEST(Checker, VerdictsOfCandidates) {
  EXPECT_EQ(analyse_module_effects(kReport, {button(1, "Сформировать()", false)}).code,
            "no-candidate");
  const CheckerVerdict one = analyse_module_effects(
      kReport, {button(1, "Сформировать()"), button(2, "Сформировать", false)});
  EXPECT_EQ(one.kind, verdict_kind::proven);
  EXPECT_EQ(one.control_id, 1);
  EXPECT_EQ(
      analyse_module_effects(kReport, {button(1, "Сформировать()"), button(2, "Сформировать")})
          .code,
      "ambiguous");
  EXPECT_EQ(analyse_module_effects(kReport, {button(1, "Сформировать(); Закрыть()")}).code,
            "binding-unproven");
  EXPECT_EQ(analyse_module_effects(kReport, {button(1, "Форма.Сформировать()")}).code,
            "argument-unproven");
}

std::string refusal_of(const std::string& statements) {
  const std::string module =
      "Процедура Сформировать()\n\tТаб = СоздатьОбъект(\"ТабличныйДокумент\");\n" + statements +
      "\n\tТаб.Показать();\nКонецПроцедуры\n"
      "Процедура Сам()\nСам();\nКонецПроцедуры\n"
      "Функция Чистая(А)\nВозврат А;\nКонецФункции\n";
  return analyse_module_effects(module, {button(1, "Сформировать()")}).code;
}

TEST(Checker, RefusalCodes) {
  const struct {
    const char* statements;
    const char* code;
  } cases[] = {
      {"", ""},
      {"Записать();", "storage-write"},
      {"СохранитьЗначение(\"а\", 1);", "settings-write"},
      {"ЗапуститьПриложение(\"calc\");", "external-process"},
      {"Вопрос(\"?\");", "prompt"},
      {"Форма.Закрыть();", "form-close"},
      {"Таб.Печать();", "print"},
      {"Таб.вывести();", "table-document-call-unproven"},
      {"Таб.OUTPUT();", ""},
      {"Чужой.Показать();", "receiver-unproven"},
      {"Сам();", "recursive-call"},
      {"Чистая(1); Чистая(2);", ""},
      {"Чистая(1, 2);", "argument-count-unproven"},
      {"Х = Чистая(1 + 2);", "assignment-unproven"},
      {"Т = СоздатьОбъект(\"Запрос\");", "create-object-unproven"},
      {"С = СоздатьОбъект(\"СписокЗначений\"); С.УдалитьВсе(); С.Добавить(1);",
       "collection-call-unproven"},
      {"Х = истина;", ""},
      {"Неизвестная();", "call-unproven"},
      // Calls hidden in conditions, loop bounds, returned values and one-line branches are
      // examined.
      {"Если Провести() Тогда\nКонецЕсли;", "storage-write"},
      {"Если 1 = 1 Тогда Записать()\nКонецЕсли;", "storage-write"},
      {"Пока Вопрос(\"?\") Цикл\nКонецЦикла;", "prompt"},
      {"Для И = 1 По Записать() Цикл\nКонецЦикла;", "storage-write"},
      {"Если 1 = 1 Тогда\nИначе Удалить()\nКонецЕсли;", "storage-write"},
      {"Если Чистая(1) Тогда\nКонецЕсли;", ""},
      // A bare call starting with the letters of a keyword is a call, not a block.
      {"Показать();", "call-unproven"},
      // Statements that begin like a block end are statements; calls in targets run too.
      {"КонецРасчета();", "call-unproven"},
      {"ending();", "call-unproven"},
      {"Попытка\nЧистая(1);\nИсключение Провести();\nКонецПопытки;", "storage-write"},
      {"Попытка\nЧистая(1);\nИсключение\nКонецПопытки;", ""},
      {"Таб.Область(Провести()).Текст = 1;", "argument-unproven"},
      {"Таб.Текст = Записать();", "assignment-unproven"},
      {"Если 1 = 1 Тогда\nКонецЕсли;\nЗаписать();", "storage-write"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.statements), c.code) << c.statements;
}

TEST(Checker, ReturnedCallsAreExaminedAndTopLevelReturnStops) {
  const std::string module =
      "Процедура Сформировать()\nТаб = СоздатьОбъект(\"ТабличныйДокумент\");\nТаб.Показать();\n"
      "Возврат Записать();\nКонецПроцедуры\n";
  EXPECT_EQ(analyse_module_effects(module, {button(1, "Сформировать()")}).code, "storage-write");
  const std::string stops =
      "Процедура Сформировать()\nТаб = "
      "СоздатьОбъект(\"ТабличныйДокумент\");\nТаб.Показать();\nВозврат;\n"
      "Записать();\nКонецПроцедуры\n";
  EXPECT_EQ(analyse_module_effects(stops, {button(1, "Сформировать()")}).kind,
            verdict_kind::proven);
}

TEST(Checker, ProvableArgumentsAndSplitting) {
  for (const char* text : {"Истина", "\"текст\"", "12.5", "Имя", "истина", ""})
    EXPECT_TRUE(is_provable_argument(text)) << text;
  for (const char* text : {"А + Б", "Ф()", "А.Б"}) EXPECT_FALSE(is_provable_argument(text)) << text;
  bool ok = false;
  EXPECT_EQ(split_checker_arguments("a,", ok), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(split_checker_arguments("", ok).empty());
  split_checker_arguments("a)", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(split_checker_statements("А = \"x;y\"; // c\nБ()"),
            (std::vector<std::string>{"А = \"x;y\"", "Б()"}));
  BusinessCodeControlState state;
  state.set_enabled(true);
  state.entries().push_back("x");
  state.set_enabled(false);
  EXPECT_TRUE(state.entries().empty());
}

}  // namespace
}  // namespace pelmora77::module
