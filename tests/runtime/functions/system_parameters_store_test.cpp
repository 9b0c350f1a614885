// Loading and writing the system parameters through the saved-value store, and the saved
// accounting period: own defaults, stored records, damaged shapes, and the session state they
// change (or leave alone).
#include "runtime/functions/system_parameters_store.h"

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "runtime/functions/function_values.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::module {
namespace {

value::V7Date calendar_day(uint16_t y, uint8_t m, uint8_t d) {
  value::V7Date date;
  date.year = y;
  date.month = m;
  date.day = d;
  return date;
}

value::V7Date state_date(const RuntimeValue& v) {
  value::V7Date date;
  EXPECT_TRUE(read_date_argument(v, date));
  return date;
}

SavedValue accounting_settings(const value::V7Date& begin, const value::V7Date& end) {
  SavedValue saved;
  saved.value.kind = value::kind::scalar;
  saved.value.text = u"pelmora77.accounting-period.v1";
  for (const auto& [name, date] : {std::pair{"begin", begin}, std::pair{"end", end}}) {
    SavedValue::ListItem item;
    item.caption = name;
    item.value = value::make_date_value(date);
    saved.items.push_back(item);
  }
  return saved;
}

class SystemParametersStore : public ::testing::Test {
 protected:
  value::SavedValueStore store() const {
    return value::SavedValueStore((dir_ / "settings.sv1").u16string());
  }
  test::TempDir dir_;
  RuntimeSessionState state_;
};

TEST_F(SystemParametersStore, OwnDefaultsFollowTheSavedAccountingPeriod) {
  value::SavedValueStore s = store();
  std::string detail;
  ASSERT_TRUE(load_system_parameters(s, state_, calendar_day(2024, 5, 17), &detail));
  EXPECT_EQ(detail, "own-default-system-parameters");
  EXPECT_TRUE(state_.functions.parameters_loaded);
  EXPECT_EQ(state_.session_date.day, 17);
  EXPECT_EQ(state_.session_date_mode, 1);
  EXPECT_EQ(state_.functions.parameters.accounting.mode, 2);
  EXPECT_EQ(state_date(state_.functions.accounting_begin).day, 1);
  EXPECT_EQ(state_date(state_.functions.accounting_end).day, 31);
  EXPECT_EQ(state_.functions.lower_bound.text(), "Год");

  // A saved accounting period turns the defaults to an explicit interval.
  ASSERT_TRUE(s.update(kAccountingPeriodSettingsIdentifier,
                       accounting_settings(calendar_day(2024, 1, 1), calendar_day(2024, 3, 31)),
                       nullptr));
  RuntimeSessionState fresh;
  ASSERT_TRUE(load_system_parameters(s, fresh, calendar_day(2024, 5, 17), &detail));
  EXPECT_EQ(fresh.functions.parameters.accounting.mode, 4);
  EXPECT_EQ(state_date(fresh.functions.accounting_end).month, 3);

  // A saved period whose end is before its begin is refused, and the state stays as it was.
  ASSERT_TRUE(s.update(kAccountingPeriodSettingsIdentifier,
                       accounting_settings(calendar_day(2024, 4, 1), calendar_day(2024, 3, 31)),
                       nullptr));
  RuntimeSessionState untouched;
  EXPECT_FALSE(load_system_parameters(s, untouched, calendar_day(2024, 5, 17), &detail));
  EXPECT_EQ(detail, "accounting-period-settings-value-invalid");
  EXPECT_FALSE(untouched.functions.parameters_loaded);
}

TEST_F(SystemParametersStore, WriteStoresValidParametersOnly) {
  value::SavedValueStore s = store();
  std::string detail;
  SystemParameters parameters = make_own_default_system_parameters(calendar_day(2024, 5, 19));
  parameters.journal_begin.kind = 5;
  parameters.journal_end.kind = 7;
  parameters.journal_end.date = calendar_day(2024, 6, 1);
  parameters.lock_wait_seconds = 30;
  ASSERT_TRUE(write_system_parameters(s, state_, parameters, &detail));
  EXPECT_EQ(detail, "saved-system-parameters");
  EXPECT_EQ(state_.functions.lower_bound.text(), "Месяц");
  EXPECT_EQ(state_date(state_.functions.upper_bound).month, 6);

  SystemParameters bad = parameters;
  bad.working_date_change_mode = 3;
  EXPECT_FALSE(write_system_parameters(s, state_, bad, &detail));
  EXPECT_EQ(detail, "system-parameters-value-invalid");

  RuntimeSessionState next;
  ASSERT_TRUE(load_system_parameters(s, next, calendar_day(2030, 1, 1), &detail));
  EXPECT_EQ(detail, "saved-system-parameters");
  EXPECT_EQ(next.functions.parameters.lock_wait_seconds, 30u);
  EXPECT_EQ(next.session_date.year, 2024);
  SystemParameters launcher;
  ASSERT_TRUE(read_system_parameters(s, calendar_day(2030, 1, 1), &launcher, &detail));
  EXPECT_EQ(launcher.working_date_change_mode, 1u);
}

TEST_F(SystemParametersStore, DamagedRecordsAndStores) {
  value::SavedValueStore s = store();
  std::string detail;
  SavedValue stored;
  encode_system_parameters(make_own_default_system_parameters(calendar_day(2024, 5, 17)), &stored);
  stored.items.erase(stored.items.begin() + 9);  // "database_poll_seconds"
  ASSERT_TRUE(s.update(kSystemParametersValue, stored, nullptr));
  EXPECT_FALSE(load_system_parameters(s, state_, calendar_day(2024, 5, 17), &detail));
  EXPECT_EQ(detail, "system-parameters-shape-invalid");
  EXPECT_FALSE(state_.functions.parameters_loaded);

  test::write_file(dir_ / "settings.sv1", "not a store");
  value::SavedValueStore damaged = store();
  EXPECT_FALSE(load_system_parameters(damaged, state_, calendar_day(2024, 5, 17), &detail));
  EXPECT_EQ(detail, "saved-value-store-corrupt");
}

TEST_F(SystemParametersStore, AccountingPeriodSettingsRead) {
  value::SavedValueStore s = store();
  std::string detail;
  ASSERT_TRUE(read_accounting_period_settings(s, state_, calendar_day(2024, 2, 10), &detail));
  EXPECT_EQ(detail, "own-default-month");
  EXPECT_EQ(state_date(state_.functions.accounting_end).day, 29);

  SavedValue shape = accounting_settings(calendar_day(2024, 1, 1), calendar_day(2024, 1, 31));
  std::swap(shape.items[0], shape.items[1]);
  ASSERT_TRUE(s.update(kAccountingPeriodSettingsIdentifier, shape, nullptr));
  EXPECT_FALSE(read_accounting_period_settings(s, state_, calendar_day(2024, 2, 10), &detail));
  EXPECT_EQ(detail, "accounting-period-settings-shape-invalid");

  ASSERT_TRUE(s.update(kAccountingPeriodSettingsIdentifier,
                       accounting_settings(calendar_day(2023, 1, 1), calendar_day(2023, 12, 31)),
                       nullptr));
  ASSERT_TRUE(read_accounting_period_settings(s, state_, calendar_day(2024, 2, 10), &detail));
  EXPECT_EQ(detail, "saved-system-period");
  EXPECT_EQ(state_date(state_.functions.accounting_end).year, 2023);

  // Once the parameters are loaded the session keeps the period derived from them.
  ASSERT_TRUE(load_system_parameters(s, state_, calendar_day(2024, 2, 10), &detail));
  ASSERT_TRUE(read_accounting_period_settings(s, state_, calendar_day(2024, 2, 10), &detail));
  EXPECT_EQ(detail, "session-system-period");
}

}  // namespace
}  // namespace pelmora77::module
