// The string, number, date, conversion, format and spelling functions as module code reaches
// them: each case is an expression evaluated by the source engine inside a module context, whose
// registry holds the functions under their Russian and English names. A case gives the text of
// the result (texts as they are, numbers in decimal, dates as "YYYY-MM-DD hh:mm:ss") or the
// failure code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/value/runtime/runtime_responses.h"
#include "language/source/source_module_program.h"
#include "runtime/functions/format_mask.h"
#include "runtime/functions/function_table.h"
#include "runtime/module/module_context.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module {
namespace {

struct Case {
  const char* expression;
  const char* expected;  // the result's text, or "!" followed by the failure code
};

class CoreFunctions : public ::testing::Test {
 protected:
  std::string evaluate(const std::string& expression) {
    const SourceModuleProgram program("Функция Ф()\n\tВозврат " + expression + ";\nКонецФункции\n");
    const std::vector<RuntimeValue> none;
    const ExecutionOutcome outcome =
        program.run_procedure_without_writeback("Ф", none, context.get());
    if (outcome.code != "ok") return "!" + outcome.code.substr(0, outcome.code.find(";exprhex="));
    return test::TestRuntimeContext::display(outcome.value);
  }

  void check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(evaluate(cases[i].expression), cases[i].expected) << cases[i].expression;
  }

  std::unique_ptr<ModuleContext> make_context(std::string directory = {}) {
    ModuleContextSetup setup;
    setup.scope_key = "functions";
    setup.session_state = session;
    setup.base_directory = std::move(directory);
    return std::make_unique<ModuleContext>(std::move(setup));
  }

  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
  std::unique_ptr<ModuleContext> context = make_context();
};

#define CHECK_CASES(cases) check(cases, sizeof(cases) / sizeof(cases[0]))

TEST_F(CoreFunctions, StringFunctions) {
  const Case cases[] = {
      {"Врег(\"ёжик\")", "ЁЖИК"},
      {"Upper(\"straße\")", "STRAßE"},
      {"UpРег(\"abc\")", "ABC"},
      {"Нрег(\"ЇҐ\")", "їґ"},
      {"Lower(\"ÀB\")", "Àb"},
      {"Врег(12.5)", "12.5"},
      {"Врег('05.01.2024')", "05.01.24"},
      {"КодСимв(\"Жук\")", "198"},
      {"Asc(\"A\")", "65"},
      {"Asс(\"я\")", "255"},
      {"КодСимв(\"\")", "!character-string-empty"},
      {"КодСимв(65)", "!character-string-required"},
      {"КодСимв(\"€\")", "136"},
      {"КодСимв(\"☃\")", "!character-code-cp1251-required"},
      {"Лев(\"Привет\", 3)", "При"},
      {"Прав(\"Привет\", 10)", "Привет"},
      {"Right(\"Привет\", 2)", "ет"},
      {"Лев(\"abc\", -1)", ""},
      {"Left(\"abc\", 2.5)", "!edge-string-count-integer-required"},
      {"Лев(12345, 2)", "12"},
      {"Найти(\"абвгд\", \"вг\")", "3"},
      {"Find(\"abc\", \"\")", "1"},
      {"Найти(\"\", \"\")", "1"},
      {"Найти(\"ab\", \"abc\")", "0"},
      {"Найти(\"abc\", \"x\")", "0"},
      {"СтрЧислоВхождений(\"aaaa\", \"aa\")", "2"},
      {"StrCountOccur(\"aaaa\", \"\")", "0"},
      {"СтрЧислоВхождений(123, \"1\")", "!count-source-string-required"},
      {"СтрЗаменить(\"a.b.c\", \".\", \"\")", "abc"},
      {"StrReplace(\"abc\", \"\", \"x\")", "abc"},
      {"СтрЗаменить(\"один два\", \"два\", \"три\")", "один три"},
      {"СтрКоличествоСтрок(\"\")", "0"},
      {"СтрКоличествоСтрок(\"a\" + Симв(13) + Симв(10) + \"b\")", "2"},
      {"StrLineCount(\"a\" + Симв(13) + \"b\" + Симв(10) + \"c\")", "3"},
      {"СтрКоличествоСтрок(\"a\" + Симв(10))", "2"},
      {"СтрПолучитьСтроку(\"a\" + Симв(13) + Симв(10) + \"b\", 2)", "b"},
      {"StrGetLine(\"a\" + Симв(13) + Симв(10) + \"b\", 3)", ""},
      {"СтрПолучитьСтроку(\"a\" + Симв(10) + \"b\", 0)", ""},
      {"СтрПолучитьСтроку(\"a\", \"1\")", "!line-number-integer-required"},
      {"СокрЛП(Симв(9) + \" x \" + Симв(13) + Симв(10))", "x"},
      {"TrimL(\"  x  \")", "x  "},
      {"СокрП(\"  x  \")", "  x"},
      {"СтрДлина(СокрЛ(Симв(160) + \"x\"))", "2"},
      {"Сред(\"abc\", 0)", "abc"},
      {"Mid(\"abc\", 1)", "abc"},
      {"Сред(\"абв\", 2, 10)", "бв"},
      {"Сред(\"abc\", 2, 0)", ""},
      {"Сред(\"abc\", 2, -1)", ""},
      {"Сред(\"abc\", 4)", ""},
      {"Сред(\"abc\", \"2\")", "!mid-arguments-invalid"},
      {"Сред(12345, 2, 3)", "234"},
      {"СтрДлина(\"привет\")", "6"},
      {"StrLen(\"\")", "0"},
      {"СтрДлина(12.5)", "4"},
      {"Симв(192)", "А"},
      {"Chr(65)", "A"},
      {"Симв(256)", "!character-code-out-of-range"},
      {"Симв(-1)", "!character-code-out-of-range"},
      {"Симв(\"65\")", "!character-code-required"},
      {"Симв(152)", "!character-code-invalid"},
  };
  CHECK_CASES(cases);
}

TEST_F(CoreFunctions, Conversions) {
  const Case cases[] = {
      {"Строка(12.50)", "12.5"},
      {"String(12.00)", "12"},
      {"Строка(100)", "100"},
      {"Строка('05.01.2024')", "05.01.24"},
      {"Строка(1 = 1)", "1"},
      {"Число(\"  -12.5e2xyz\")", "-1250"},
      {"Number(\"abc\")", "0"},
      {"Число(\"0x1F\")", "31"},
      {"Число(\"0x\")", "0"},
      {"Число(\"1e\")", "1"},
      {"Число(\"12.50\")", "12.5"},
      {"Число(1 = 1)", "1"},
      {"Число('02.01.0001')", "1721427"},
      {"Число('00.00.0000')", "0"},
      {"ТипЗначенияСтр(5)", "Число"},
      {"ValueTypeStr(\"a\")", "Строка"},
      {"ТипЗначения('01.01.2024')", "3"},
      {"ValueType(\"x\")", "2"},
      {"ТипЗначения(1)", "1"},
      {"Макс(1, 3, 2)", "3"},
      {"Мин(\"b\", \"a\")", "a"},
      {"Мах(4, 7)", "7"},
      {"Max(1, \"a\")", "!extreme-values-incomparable"},
      {"Мин()", "!arity-mismatch"},
  };
  CHECK_CASES(cases);
}

TEST_F(CoreFunctions, NumberFunctions) {
  const Case cases[] = {
      {"Цел(-3.7)", "-3"},
      {"Int(0.5)", "0"},
      {"Цел(\"12.9\")", "12"},
      {"Цел(\"абв\")", "0"},
      {"Окр(2.5)", "2"},
      {"Round(2.5, 0, 1)", "3"},
      {"Окр(-2.5, 0, 1)", "-3"},
      {"Окр(2.51)", "3"},
      {"Окр(2.5000001)", "3"},
      {"Окр(1234.5, -2)", "1200"},
      {"Окр(1250, -2)", "1200"},
      {"Окр(1250, -2, 1)", "1300"},
      {"Окр(1.5, 3)", "1.500"},
      {"Окр(1.5, 4097)", "!round-precision-invalid"},
      {"Окр(1.5, 1.5)", "!round-precision-invalid"},
      {"Окр(1.5, 0, 2)", "!round-mode-invalid"},
      {"Окр(\"1.5\")", "!round-number-required"},
      {"Окр(-0.4)", "0"},
      {"Окр()", "!arity-mismatch"},
  };
  CHECK_CASES(cases);
}

TEST_F(CoreFunctions, DateFunctions) {
  const Case cases[] = {
      {"НачМесяца('15.03.2024')", "2024-03-01 00:00:00"},
      {"BegOfMonth(\"x\")", "!begin-of-month-date-invalid"},
      {"КонМесяца('10.02.2024')", "2024-02-29 00:00:00"},
      {"EndOfMonth('10.02.2100')", "2100-02-28 00:00:00"},
      {"КонМесяца('31.12.9999')", "9999-12-31 00:00:00"},
      {"КонКвартала('15.08.2024')", "2024-09-30 00:00:00"},
      {"Дата(0, 0, 0)", "0001-01-01 00:00:00"},
      {"Date(0, 1, 1)", "!date-components-out-of-range"},
      {"Дата(2023, 2, 29)", "!date-components-out-of-range"},
      {"Дата(2024, 2, 29)", "2024-02-29 00:00:00"},
      {"Дата(10000, 1, 1)", "!date-component-invalid"},
      {"Дата(2024, 1.5, 1)", "!date-component-invalid"},
      {"Дата(2024, 1)", "!arity-mismatch"},
      {"Дата(0)", "0001-01-01 00:00:00"},
      {"Дата(\"00.00.0000\")", "0001-01-01 00:00:00"},
      {"Дата(\"31.12.99\")", "1999-12-31 00:00:00"},
      {"Дата(\"31.12.2024\")", "2024-12-31 00:00:00"},
      {"Дата(\"когда-то\")", "!date-conversion-value-invalid"},
      {"НомерДняНедели('01.01.2024')", "1"},
      {"GetDayOfWeek('07.01.2024')", "7"},
      {"НомерДняНедели('00.00.0000')", "0"},
      {"НомерДняНедели('01.01.0001')", "0"},
      {"НомерНеделиГода('01.01.2023')", "1"},
      {"НомерНеделиГода('02.01.2023')", "2"},
      {"GetWeekOfYear('07.01.2024')", "1"},
      {"НомерНеделиГода('08.01.2024')", "2"},
      {"ДобавитьМесяц('31.01.2024', 1)", "2024-02-29 00:00:00"},
      {"AddMonth('31.03.2023', -1)", "2023-02-28 00:00:00"},
      {"ДобавитьМесяц('15.12.9999', 1)", "!add-month-range-invalid"},
      {"ДобавитьМесяц('15.01.0001', -1)", "!add-month-range-invalid"},
      {"ДобавитьМесяц('15.01.2024', 1.5)", "!add-month-count-invalid"},
      {"ДатаГод('00.00.0000')", "0"},
      {"GetYear('17.05.2024')", "2024"},
      {"ДатаГод(\"abc\")", "!date-year-value-invalid"},
      {"ПериодСтр('01.05.2024', '31.05.2024')", "май 2024 г."},
      {"PeriodStr('01.04.2024', '30.06.2024')", "2 квартал 2024 г."},
      {"Рег1odStr('01.01.2024', '31.12.2024')", "01.01.2024 - 31.12.2024"},
      {"ПериодСтр('00.00.0000', '31.05.2024')", "00.00.0000 - 31.05.2024"},
      {"ПериодСтр(\"x\", '31.05.2024')", "!period-string-begin-date-invalid"},
      {"НачалоПериодаБИ()", "!accounting-period-unavailable"},
  };
  CHECK_CASES(cases);
}

TEST_F(CoreFunctions, StandardIntervalAndWorkingDate) {
  {
    // A session starts at the local date; fix it so that the previous date answered is known.
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    session->session_date = value::V7Date{2024, 3, 15, 0, 0, 0};
  }
  const Case cases[] = {
      {"НачалоСтандартногоИнтервала()", "Месяц"},
      {"НачалоСтандартногоИнтервала(\"квартал\")", "квартал"},
      {"BegOfStandrdRange(\"week\")", "!standard-range-begin-variant-invalid"},
      {"НачалоСтандартногоИнтервала()", "квартал"},
      {"КонецСтандартногоИнтервала('15.03.2024')", "2024-03-15 00:00:00"},
      {"РабочаяДата('01.05.2024', 3)", "!working-date-change-mode-invalid"},
      {"РабочаяДата('01.05.2024')", "2024-03-15 00:00:00"},
      {"WorkingDate()", "2024-05-01 00:00:00"},
  };
  CHECK_CASES(cases);
  std::lock_guard<std::recursive_mutex> lock(session->mutex);
  EXPECT_EQ(session->functions.parameters.journal_begin.kind, 3);
  EXPECT_EQ(session->functions.parameters.journal_end.kind, 7);
  EXPECT_EQ(session->functions.parameters.working_date.month, 5);
}

TEST_F(CoreFunctions, FormatMasks) {
  const Case cases[] = {
      {"Формат(1, 2)", "!format-mask-string-required"},
      {"Format(12.5, \"\")", "12.5"},
      {"Формат('05.01.2024', \"\")", "05.01.2024"},
      {"Формат(1 = 1, \"\")", "1"},
      {"Формат('05.01.2024', \"Д\")", "5.01.2024"},
      {"Формат('05.01.2024', \"ДДММГГГГ\")", "5.01.2024"},
      {"Формат('05.01.2024', \"Д(0)ДДММГГГГ\")", "05.01.2024"},
      {"Формат('05.01.2024', \"ДДД.ММ.ГГ\")", "5.01.24"},
      {"Формат('05.01.2024', \"ДДДММММГГГГ\")", "5 Января 2024 г."},
      {"Формат('05.01.2024', \"ДММММ\")", "Январь"},
      {"Формат('05.01.2024', \"ДККККГГ\")", "1 Квартал 24 г."},
      {"Формат('05.01.2024', \"ДНННН\")", "Пятница"},
      {"Формат('05.01.2024', \"DYYYYMMDD\")", "20240105"},
      {"Формат('05.01.2024', \"Ддд.мм.гг\")", "5.01.2024"},
      {"Формат('00.00.0000', \"ДДД.ММ.ГГ\")", " . . "},
      {"Формат(\"x\", \"Д\")", "!format-date-required"},
      {"Формат(\"abc\", \"С10\")", "abc       "},
      {"Формат(\"abc\", \"S2\")", "abc"},
      {"Формат(\"abc\", \"С1x\")", "!format-string-mask-invalid"},
      {"Формат(5, \"С10\")", "!format-string-required"},
      {"Формат(1234567.891, \"Ч15.2\")", "     1234567.89"},
      {"Формат(1234567.891, \"Ч15.2, \")", "   1 234 567,89"},
      {"Формат(-5, \"Ч(0)5\")", "-0005"},
      {"Формат(0.001, \"Ч-5\")", "-----"},
      {"Формат(0, \"Ч05\")", "     "},
      {"Формат(123456, \"Ч3\")", "123456"},
      {"Формат(1234567, \"Ч12.2, >3\")", "    1 234,57"},
      {"Формат(\"12.5\", \"N5.1\")", " 12.5"},
      {"Формат(1, \"Ч10.5000\")", "!format-number-mask-invalid"},
      {"Формат(1, \"X\")", "!format-mask-type-unsupported"},
      {"Формат(1, \" Ч\")", "!format-mask-type-unsupported"},
      {"Формат(\"a\", \"Ч5\")", "    0"},
      {"Формат('01.01.2024', \"Ч5\")", "!format-number-required"},
      {"Формат(123.45, \"ЧПДС\")", "Сто двадцать три рубля 45 копеек"},
      {"Формат(1000, \"ЧПД\")", "Одна тысяча рублей"},
      {"Формат(1000, \"Ч П\")", "Одна тысяча"},
      {"Формат(1000000000000000, \"ЧПД\")", "!format-spelling-range-unsupported"},
      {"Формат(1, \"ЧПX\")", "!format-spelling-mask-invalid"},
  };
  CHECK_CASES(cases);
}

TEST_F(CoreFunctions, MaskCacheIsEmptiedAtItsBoundAndSkipsLongMasks) {
  // Filled from an empty thread cache: 64 short masks, then the 65th empties it first.
  std::thread([] {
    for (int i = 0; i < 64; ++i) {
      const std::string mask = "С" + std::to_string(i);
      prepare_format_mask(mask.data(), mask.size());
    }
    EXPECT_EQ(format_mask_cache_size(), 64u);
    prepare_format_mask("Ч99", 4);
    EXPECT_EQ(format_mask_cache_size(), 1u);
    const std::string long_mask = "С" + std::string(300, '1');
    prepare_format_mask(long_mask.data(), long_mask.size());
    EXPECT_EQ(format_mask_cache_size(), 1u);
  }).join();
}

}  // namespace
}  // namespace pelmora77::module
