// The system parameters of a session and of the launcher that opens it (working date and how it
// follows the calendar, date input rules, the standard journal interval, operation copy options,
// the accounting period selector), their defaults and validation, and the two period computations
// that hang on them: the standard journal interval and the accounting period.
//
// Promises: plain records copied by value; every operation reports through an optional detail
// text (a label on success, the error code on failure) and never throws; outputs are written only
// on success.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/saved/saved_value.h"

namespace pelmora77::module {

struct JournalIntervalBound {
  uint8_t kind = 4;
  int32_t relative_days = 0;
  value::V7Date date;
};

struct AccountingPeriodSelector {
  uint8_t mode = 2;
  uint16_t from_year = 0;
  uint8_t from_quarter = 0;
  uint8_t from_month = 0;
  bool year_to_date = false;
  bool quarter_to_date = false;
  bool month_to_date = false;
  value::V7Date interval_begin;
  value::V7Date interval_end;
};

struct SystemParameters {
  value::V7Date working_date;
  uint64_t working_date_change_mode = 0;
  uint16_t two_digit_year_beginning = 1966;
  uint8_t date_year_digits = 4;
  bool date_input_auto_advance = true;
  bool formula_calculator = true;
  bool disable_grouping = false;
  bool lock_catalogs_and_constants = false;
  bool insert_document_row_after_active = false;
  uint32_t database_poll_seconds = 10;
  uint32_t lock_wait_seconds = 15;
  uint8_t default_object_open_mode = 0;
  JournalIntervalBound journal_begin;
  JournalIntervalBound journal_end;
  bool journal_single_subordinate = false;
  bool journal_go_to_end = false;
  uint8_t journal_after_save = 0;
  uint8_t operation_sum_mode = 0;
  bool copy_date = true;
  bool copy_sum = true;
  bool copy_currency = true;
  bool copy_header = true;
  bool copy_postings = true;
  bool copy_validate = true;
  bool copy_new_posting = false;
  bool copy_auto_copy = false;
  bool copy_price_and_rate = true;
  AccountingPeriodSelector accounting;
};

// The defaults of a base that has no stored parameters, for the given current date.
SystemParameters make_own_default_system_parameters(const value::V7Date& current_date);

bool validate_system_parameters(const SystemParameters& parameters, std::string* detail);
bool standard_interval(const JournalIntervalBound (&bounds)[2], const SystemParameters& parameters,
                       value::V7Date* begin, value::V7Date* end, std::string* detail);
bool standard_interval(const SystemParameters& parameters, value::V7Date* begin, value::V7Date* end,
                       std::string* detail);
bool resolve_accounting_period(const AccountingPeriodSelector& selector,
                               const SystemParameters& parameters, value::V7Date* begin,
                               value::V7Date* end, std::string* detail);

// The stored form: a saved value whose value is the text "pelmora77.system-parameters.v1" (also
// its identifier in the store) and whose named fields are texts in one fixed order.
inline constexpr const char* kSystemParametersValue = "pelmora77.system-parameters.v1";

void encode_system_parameters(const SystemParameters& parameters, SavedValue* stored);
// False, with the output untouched, for any value, field or name that does not read.
bool decode_system_parameters(const SavedValue& stored, SystemParameters& out);

}  // namespace pelmora77::module
