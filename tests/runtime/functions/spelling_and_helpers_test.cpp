// Number in words and the spelling tables that Пропись loads and resets; the shared text and
// date helpers; the standard journal interval, the accounting period and the validation of the
// system parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "language/source/source_module_program.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/spelling.h"
#include "runtime/functions/system_parameters.h"
#include "runtime/functions/text_helpers.h"
#include "runtime/module/module_context.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module {
namespace {

value::Decimal decimal(const char* text) {
  value::Decimal d;
  EXPECT_TRUE(value::parse_decimal(text, std::strlen(text), d)) << text;
  return d;
}

TEST(NumberInWords, BuiltInTables) {
  struct Row {
    const char* number;
    bool currency;
    bool fraction;
    const char* words;
  };
  const Row rows[] = {
      {"0", true, true, "Ноль рублей 00 копеек"},
      {"1", true, true, "Один рубль 00 копеек"},
      {"123.45", true, true, "Сто двадцать три рубля 45 копеек"},
      {"123.456", true, true, "Сто двадцать три рубля 45 копеек"},
      {"1000", true, false, "Одна тысяча рублей"},
      {"2001", true, false, "Две тысячи один рубль"},
      {"11", true, false, "Одиннадцать рублей"},
      {"21", true, false, "Двадцать один рубль"},
      {"1000000", true, false, "Один миллион рублей"},
      {"5.5", false, true, "Пять 50 копеек"},
      {"-7", false, false, "Минус семь"},
      {"-0.00", false, false, "Ноль"},
      {"999999999999999", false, false,
       "Девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов девятьсот "
       "девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять"},
  };
  const SpellingTables tables = SpellingTables::built_in();
  for (const Row& row : rows) {
    bool ok = false;
    EXPECT_EQ(number_in_words(decimal(row.number), row.currency, row.fraction, tables, ok),
              row.words)
        << row.number;
    EXPECT_TRUE(ok);
  }
  bool ok = true;
  EXPECT_EQ(number_in_words(decimal("1000000000000000"), true, false, tables, ok), "");
  EXPECT_FALSE(ok);
}

// A spelling file in Windows-1251 made of the built-in words, with its sections changeable.
std::string spelling_file(const std::vector<std::string>& money, size_t numbers = 51,
                          bool weekdays = true, const char* first = "Speller") {
  const SpellingTables built_in = SpellingTables::built_in();
  std::string text = std::string("{\"") + first + "\",\n{\"Money\"";
  for (const std::string& word : money) text += ",\"" + word + "\"";
  text += "},\n{\"Numbers\"";
  for (size_t i = 0; i < numbers; ++i) text += ",\"" + built_in.words[6 + i] + "\"";
  text += "},\n{\"Date\"";
  for (size_t i = 57; i <= 82; ++i) text += ",\"" + built_in.words[i] + "\"";
  text += "},{\"DateRange\",\"Полугодие\",\"Месяцев\"}";
  if (weekdays) {
    text += ",{\"WeekDay\"";
    for (size_t i = 85; i <= 91; ++i) text += ",\"" + built_in.words[i] + "\"";
    text += "}";
  }
  text += "}";
  const std::optional<std::string> encoded = text::encode_cp1251_strict(utf8_to_utf16(text));
  EXPECT_TRUE(encoded.has_value());
  return encoded.value_or("");
}

class Spelling : public ::testing::Test {
 protected:
  std::string evaluate(const std::string& expression) {
    const SourceModuleProgram program("Функция Ф()\n\tВозврат " + expression + ";\nКонецФункции\n");
    const std::vector<RuntimeValue> none;
    const ExecutionOutcome outcome =
        program.run_procedure_without_writeback("Ф", none, context.get());
    if (outcome.code != "ok") return "!" + outcome.code.substr(0, outcome.code.find(";exprhex="));
    return test::TestRuntimeContext::display(outcome.value);
  }
  std::string path(const char* name) { return (directory / name).string(); }

  test::TempDir directory;
  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
  std::unique_ptr<ModuleContext> context = [this] {
    ModuleContextSetup setup;
    setup.scope_key = "spelling";
    setup.session_state = session;
    setup.base_directory = directory.path().string();
    return std::make_unique<ModuleContext>(std::move(setup));
  }();
};

TEST_F(Spelling, LoadsAFeminineCurrencyAndResets) {
  test::write_file(directory / "money.spl", spelling_file({"гривна", "гривны", "гривен", "копейка",
                                                           "копейки", "копеек", "F"}));
  EXPECT_EQ(evaluate("Пропись(\"money.spl\")"), "");
  EXPECT_EQ(evaluate("Формат(1, \"ЧПД\")"), "Одна гривна");
  EXPECT_EQ(evaluate("Формат(22, \"ЧПД\")"), "Двадцать две гривны");
  EXPECT_EQ(evaluate("Формат(22, \"ЧП\")"), "Двадцать два");
  EXPECT_EQ(evaluate("Spelling()"), "");
  EXPECT_EQ(evaluate("Формат(1, \"ЧПД\")"), "Один рубль");
  // An absent file named like the standard one resets too; any other absent file is refused.
  EXPECT_EQ(evaluate("Пропись(\"money.spl\")"), "");
  EXPECT_EQ(evaluate("Пропись(\"1ZU7.SPL\")"), "");
  EXPECT_EQ(evaluate("Формат(1, \"ЧПД\")"), "Один рубль");
  EXPECT_EQ(evaluate("Пропись(\"нет.spl\")"), "!spelling-file-not-found");
  EXPECT_EQ(evaluate("Пропись(5)"), "!spelling-string-or-value-list-required");
}

TEST_F(Spelling, RefusesInvalidFilesAndKeepsTheTables) {
  const std::vector<std::string> money = {"гривна",  "гривны",  "гривен",
                                          "копейка", "копейки", "копеек"};
  test::write_file(directory / "good.spl", spelling_file(money));
  ASSERT_EQ(evaluate("Пропись(\"" + path("good.spl") + "\")"), "");
  test::write_file(directory / "first.spl", spelling_file(money, 51, true, "Spell"));
  test::write_file(directory / "week.spl", spelling_file(money, 51, false));
  test::write_file(directory / "numbers.spl", spelling_file(money, 50));
  test::write_file(directory / "open.spl", "\"Speller\" \"Money");
  test::write_file(directory / "big.spl", std::string(65537, ' '));
  for (const char* name : {"first.spl", "week.spl", "numbers.spl", "open.spl"})
    EXPECT_EQ(evaluate(std::string("Пропись(\"") + name + "\")"), "!spelling-file-invalid") << name;
  EXPECT_EQ(evaluate("Пропись(\"big.spl\")"), "!spelling-file-too-large");
  EXPECT_EQ(evaluate("Формат(2, \"ЧПД\")"), "Два гривны");
}

TEST(TextHelpers, Utf8AndCodePages) {
  std::vector<uint32_t> codes;
  for (const char* bad : {"\xC0\xAF", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80"})
    EXPECT_FALSE(text::decode_utf8_code_points(bad, std::strlen(bad), codes)) << bad;
  EXPECT_TRUE(text::decode_utf8_code_points("", 0, codes));
  EXPECT_TRUE(codes.empty());
  std::vector<size_t> bounds;
  const std::string word = "ёж";
  ASSERT_TRUE(text::utf8_character_boundaries(word.data(), word.size(), bounds));
  EXPECT_EQ(bounds, (std::vector<size_t>{0, 2, 4}));
  bool ok = true;
  EXPECT_EQ(text::cp1251_byte_to_utf8(0x98, ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(text::cp1251_byte_to_utf8(0xC0, ok), "А");
  EXPECT_TRUE(ok);
  EXPECT_EQ(text::lower_first_letter("Январь"), "январь");
  EXPECT_EQ(text::lower_first_letter("Ёлка"), "ёлка");
  EXPECT_EQ(text::lower_first_letter("1a"), "1a");
  std::string converted = "kept";
  EXPECT_TRUE(text::code_page_to_utf8("\xCF\xF0\xE8", 1251, converted));
  EXPECT_EQ(converted, "При");
  converted = "kept";
  EXPECT_FALSE(text::code_page_to_utf8("a\x98", 1251, converted));
  EXPECT_FALSE(text::code_page_to_utf8("\xFF", 65001, converted));
  EXPECT_EQ(converted, "kept");
  EXPECT_TRUE(text::code_page_to_utf8("", 866, converted));
  EXPECT_EQ(converted, "");
}

TEST(TextHelpers, OtherCodePagesThroughTheSystemConverter) {
  const struct {
    uint32_t code_page;
    const char* bytes;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {866, "\x8F\xE0\xA8", "При"},    // the DOS page
      {20866, "\xF0\xD2\xC9", "При"},  // KOI8-R
      {28595, "\xBF\xE0\xD8", "При"},  // ISO 8859-5
      {1252, "caf\xE9", "café"},       // Western European
      {4294967, "abc", nullptr},       // no such page
  };
  for (const auto& c : cases) {
    std::string converted = "kept";
    const bool ok = text::code_page_to_utf8(c.bytes, c.code_page, converted);
    EXPECT_EQ(ok, c.expected != nullptr) << c.code_page;
    EXPECT_EQ(converted, c.expected ? c.expected : "kept") << c.code_page;
  }
}

TEST(TextHelpers, NumberFlagArgument) {
  const std::vector<RuntimeValue> arguments = {make_integer_result(1), make_integer_result(0),
                                               RuntimeValue(), make_text_result("1")};
  bool flag = true;
  EXPECT_TRUE(read_number_flag_argument(arguments, 0, &flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(read_number_flag_argument(arguments, 1, &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(read_number_flag_argument(arguments, 2, &flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(read_number_flag_argument(arguments, 9, &flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(read_number_flag_argument(arguments, 3, &flag));
  EXPECT_FALSE(read_number_flag_argument(arguments, 0, nullptr));
}

TEST(TextHelpers, DocumentPosition) {
  const std::u16string text = u"X20240105Y0000000120000000046ABC";
  ASSERT_EQ(text.size(), 32u);
  const std::u16string good = text.substr(0, 31);
  const DocumentPosition position = parse_document_position_text(text.data(), text.size());
  ASSERT_TRUE(position.ok);
  EXPECT_EQ(position.date_digits, u"20240105");
  EXPECT_EQ(position.position_number, 12u);
  EXPECT_EQ(position.object_id, "00001AABC");
  EXPECT_FALSE(parse_document_position_text(good.data(), good.size()).ok);
  const std::u16string long_text = text + u"0";
  EXPECT_FALSE(parse_document_position_text(long_text.data(), long_text.size()).ok);
  std::u16string letter = text;
  letter[4] = u'x';
  EXPECT_FALSE(parse_document_position_text(letter.data(), letter.size()).ok);
}

TEST(TextHelpers, DatesTimeoutsAndDecimals) {
  EXPECT_EQ(value::day_of_week(value::V7Date()), 0);
  value::V7Date last;
  last.year = 2024;
  last.month = 12;
  last.day = 31;
  EXPECT_EQ(value::day_of_year(last), 366);
  uint64_t ms = 0;
  EXPECT_TRUE(timeout_seconds_to_milliseconds(make_number_result(decimal("1.5")), ms));
  EXPECT_EQ(ms, 1500u);
  EXPECT_TRUE(timeout_seconds_to_milliseconds(make_number_result(decimal("0.0004")), ms));
  EXPECT_EQ(ms, 0u);
  EXPECT_TRUE(timeout_seconds_to_milliseconds(make_number_result(decimal("4294967.295")), ms));
  EXPECT_EQ(ms, 4294967295u);
  for (const char* bad : {"-1", "4294967.296", "4294968"})
    EXPECT_FALSE(timeout_seconds_to_milliseconds(make_number_result(decimal(bad)), ms)) << bad;
  uint64_t whole = 0;
  std::string fraction;
  EXPECT_FALSE(split_decimal_integer_fraction(decimal("1234567890123456"), whole, fraction));
  EXPECT_TRUE(split_decimal_integer_fraction(decimal("-0.05"), whole, fraction));
  EXPECT_EQ(whole, 0u);
  EXPECT_EQ(fraction, "05");
  EXPECT_TRUE(is_empty_date_argument(make_text_result("  .  .  ")));
  EXPECT_TRUE(is_empty_date_argument(make_text_result("00.00.0000")));
  EXPECT_TRUE(is_empty_date_argument(RuntimeValue()));
  EXPECT_FALSE(is_empty_date_argument(make_integer_result(0)));
  EXPECT_FALSE(is_empty_date_argument(make_text_result("01.01.2024")));
}

value::V7Date day(uint16_t y, uint8_t m, uint8_t d) {
  value::V7Date date;
  date.year = y;
  date.month = m;
  date.day = d;
  return date;
}

std::string period(const AccountingPeriodSelector& selector, const value::V7Date& working) {
  SystemParameters parameters;
  parameters.working_date = working;
  value::V7Date begin;
  value::V7Date end;
  std::string detail;
  if (!resolve_accounting_period(selector, parameters, &begin, &end, &detail)) return detail;
  return value::format_date_text(begin) + ".." + value::format_date_text(end);
}

TEST(SystemParameters, AccountingPeriod) {
  AccountingPeriodSelector quarter;
  quarter.mode = 1;
  EXPECT_EQ(period(quarter, day(2024, 5, 17)), "01.04.2024..30.06.2024");
  quarter.year_to_date = true;
  EXPECT_EQ(period(quarter, day(2024, 5, 17)), "01.01.2024..30.06.2024");
  AccountingPeriodSelector by_day;
  by_day.mode = 3;
  by_day.from_month = 3;
  EXPECT_EQ(period(by_day, day(2024, 5, 17)), "01.03.2024..01.03.2024");
  by_day.from_month = 0;
  EXPECT_EQ(period(by_day, day(2024, 5, 17)), "17.05.2024..17.05.2024");
  AccountingPeriodSelector month;
  month.from_month = 2;
  month.from_year = 2100;
  EXPECT_EQ(period(month, day(2024, 5, 17)), "01.02.2100..28.02.2100");
  month.from_year = 2000;
  EXPECT_EQ(period(month, day(2024, 5, 17)), "01.02.2000..29.02.2000");
  AccountingPeriodSelector interval;
  interval.mode = 4;
  interval.interval_begin = day(2024, 6, 1);
  interval.interval_end = day(2024, 5, 1);
  EXPECT_EQ(period(interval, day(2024, 5, 17)), "accounting-period-interval-invalid");
  interval.mode = 5;
  EXPECT_EQ(period(interval, day(2024, 5, 17)), "accounting-period-mode-invalid");
}

TEST(SystemParameters, StandardIntervalAndValidation) {
  SystemParameters parameters = make_own_default_system_parameters(day(2024, 5, 19));
  parameters.journal_begin.kind = 5;
  parameters.journal_end.kind = 5;
  value::V7Date begin;
  value::V7Date end;
  ASSERT_TRUE(standard_interval(parameters, &begin, &end, nullptr));
  EXPECT_EQ(value::format_date_text(begin), "13.05.2024");
  EXPECT_EQ(value::format_date_text(end), "19.05.2024");
  parameters.journal_begin = {1, -7, {}};
  ASSERT_TRUE(standard_interval(parameters, &begin, &end, nullptr));
  EXPECT_EQ(value::format_date_text(begin), "12.05.2024");
  std::string detail;
  EXPECT_TRUE(validate_system_parameters(parameters, &detail));
  EXPECT_EQ(detail, "system-parameters-valid");
  SystemParameters bad = parameters;
  bad.working_date_change_mode = 3;
  EXPECT_FALSE(validate_system_parameters(bad, &detail));
  EXPECT_EQ(detail, "system-parameters-value-invalid");
  for (const uint32_t wait : {0u, 301u}) {
    bad = parameters;
    bad.lock_wait_seconds = wait;
    EXPECT_FALSE(validate_system_parameters(bad, &detail));
  }
  bad = parameters;
  bad.journal_begin.kind = 8;
  EXPECT_FALSE(validate_system_parameters(bad, &detail));
  EXPECT_EQ(detail, "standard-interval-value-invalid");
}

std::u16string& stored_field(SavedValue& stored, const std::string& name) {
  for (SavedValue::ListItem& item : stored.items) {
    if (item.caption == name) return item.value.text;
  }
  ADD_FAILURE() << name;
  static std::u16string none;
  return none;
}

void erase_stored_field(SavedValue& stored, const std::string& name) {
  std::erase_if(stored.items,
                [&](const SavedValue::ListItem& item) { return item.caption == name; });
}

std::vector<std::pair<std::string, std::u16string>> stored_fields(const SavedValue& stored) {
  std::vector<std::pair<std::string, std::u16string>> fields;
  for (const SavedValue::ListItem& item : stored.items)
    fields.emplace_back(item.caption, item.value.text);
  return fields;
}

TEST(SystemParameters, StoredForm) {
  SystemParameters parameters = make_own_default_system_parameters(day(2024, 5, 17));
  parameters.lock_catalogs_and_constants = true;
  parameters.accounting.mode = 4;
  SavedValue stored;
  encode_system_parameters(parameters, &stored);
  EXPECT_EQ(stored.value.text, u"pelmora77.system-parameters.v1");
  EXPECT_EQ(stored.items.front().caption, "working_date");
  EXPECT_EQ(stored.items.front().value.text, u"2024-05-17 00:00:00");
  EXPECT_EQ(stored.items.back().caption, "accounting.interval_end");
  SystemParameters read;
  ASSERT_TRUE(decode_system_parameters(stored, read));
  SavedValue again;
  encode_system_parameters(read, &again);
  EXPECT_EQ(stored_fields(again), stored_fields(stored));

  // The three late keys are optional; every other one is required.
  SavedValue older = stored;
  erase_stored_field(older, "lock_catalogs_and_constants");
  ASSERT_TRUE(decode_system_parameters(older, read));
  EXPECT_FALSE(read.lock_catalogs_and_constants);
  SavedValue missing = stored;
  erase_stored_field(missing, "lock_wait_seconds");
  EXPECT_FALSE(decode_system_parameters(missing, read));

  SavedValue relative = stored;
  stored_field(relative, "journal.begin.kind") = u"1";
  stored_field(relative, "journal.begin.relative_days") = u"999993";
  ASSERT_TRUE(decode_system_parameters(relative, read));
  EXPECT_EQ(read.journal_begin.kind, 1);
  EXPECT_EQ(read.journal_begin.relative_days, -7);
  stored_field(relative, "journal.begin.relative_days") = u"2000001";
  EXPECT_FALSE(decode_system_parameters(relative, read));

  SavedValue twice = stored;
  twice.items.push_back(twice.items.front());
  EXPECT_FALSE(decode_system_parameters(twice, read));
  SavedValue other = stored;
  other.value.text = u"something-else";
  EXPECT_FALSE(decode_system_parameters(other, read));
  SavedValue unnamed = stored;
  unnamed.items.front().caption.clear();
  EXPECT_FALSE(decode_system_parameters(unnamed, read));
}

}  // namespace
}  // namespace pelmora77::module
