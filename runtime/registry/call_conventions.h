// What every built-in handler shares: the reply builders beyond the plain ones of
// core/value/runtime/runtime_responses.h, the argument readers and the small date steps of the
// date functions. Handlers answer failures as replies (handled, not ok, a kebab-case code) and
// never throw on bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

// The applied value brought over as a success reply; a failure with the bridge's code, or
// "empty-value-conversion-failed", when it cannot be.
RuntimeResponse make_value_response_from_v7(const value::V7Value& value);
// A date reply (the date as it is).
RuntimeResponse make_date_response(const value::V7Date& date);
// An integer reply of value kind number.
RuntimeResponse make_number_response(int64_t number);
// The empty (undefined) reply of procedures.
RuntimeResponse make_undefined_response();

// The first positional argument as a date; false when there is none or it is not a date. `out`
// is left as the caller filled it on failure.
bool read_date_argument(const RuntimeRequest& request, value::V7Date& out);
// The date of a value that carries one.
bool read_date_value_of(const RuntimeValue& value, value::V7Date& out);

// The test behind "ПустоеЗначение".
bool is_empty_runtime_value(const RuntimeValue& value);
// True only for an integer n with 1 <= n <= count; index = n - 1.
bool argument_to_row_index(const RuntimeValue& value, size_t count, size_t& index);
// Moves the date by whole days across month and year ends, keeping the time of day.
value::V7Date step_date_days(const value::V7Date& date, int64_t days);
// A text value (kind 3) of the UTF-8 text; the failure carries `code` for any other kind and
// "string-invalid-utf8" for text that is not UTF-8.
bool read_text_argument(const RuntimeValue& value, std::string_view code, std::string& out,
                        RuntimeResponse& failure);

}  // namespace pelmora77::module
