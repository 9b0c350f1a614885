// The system parameters record: the user's working date, date input, locking, journal period,
// operation copying and accounting settings, kept under the saved settings
// "pelmora77.system-parameters.v1". Its defaults are what a user sees when nothing was saved,
// so they are part of the behaviour. Members are in the saved form's key order and carry its
// key names ("journal.begin" is journal_begin).
#pragma once

#include <cstdint>

#include "core/value/dates/calendar_date.h"

namespace pelmora77 {

inline constexpr char kSystemParametersSettingsName[] = "pelmora77.system-parameters.v1";

// One end of the journal's period: kind 4 with a zero value and the empty date is "no bound".
struct PeriodBound {
  uint8_t kind = 4;
  int32_t value = 0;
  value::V7Date date;
};

struct SystemParameters {
  value::V7Date working_date;
  int32_t working_date_change_mode = 0;
  int32_t unsaved_working_date_value = 0;  // kept in the record, never saved
  int16_t two_digit_year_beginning = 1966;
  uint8_t date_year_digits = 4;
  bool date_input_auto_advance = true;
  bool formula_calculator = true;
  bool disable_grouping = false;
  bool lock_catalogs_and_constants = false;
  bool insert_document_row_after_active = false;
  int32_t database_poll_seconds = 10;
  int32_t lock_wait_seconds = 15;
  uint8_t default_object_open_mode = 0;

  PeriodBound journal_begin;
  PeriodBound journal_end;
  bool journal_single_subordinate = false;
  bool journal_go_to_end = false;
  bool journal_after_save = false;

  uint8_t operation_sum_mode = 0;
  bool operation_copy_date = true;
  bool operation_copy_sum = true;
  bool operation_copy_currency = true;
  bool operation_copy_header = true;
  bool operation_copy_postings = true;
  bool operation_copy_validate = true;
  bool operation_copy_new_posting = false;
  bool operation_copy_auto_copy = false;
  bool operation_copy_price_and_rate = true;

  uint8_t accounting_mode = 2;
  int16_t accounting_from_year = 0;
  uint8_t accounting_from_quarter = 0;
  uint8_t accounting_from_month = 0;
  bool accounting_year_to_date = false;
  bool accounting_quarter_to_date = false;
  bool accounting_month_to_date = false;
  value::V7Date accounting_interval_begin;
  value::V7Date accounting_interval_end;
};

}  // namespace pelmora77
