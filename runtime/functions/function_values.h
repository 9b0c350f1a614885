// Argument readers and result builders of the built-in functions: numbers, dates and texts as
// the language's run-time values carry them (an integer, a text of value kind 6 holding a decimal,
// a text of value kind 5 holding "YYYY-MM-DD hh:mm:ss", or any value with an applied payload),
// and the run-time values the functions answer.
//
// Promises: readers answer false and leave the output alone when the value is not of the asked
// kind; builders never fail (a number that is a whole 64-bit integer becomes an integer value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

// A text value of value kind 3, 4 or 19.
bool is_string_value(const RuntimeValue& value);
// The value carries a number (value kind 6); undefined is no number here.
bool read_number_argument(const RuntimeValue& value, value::Decimal& out);
// The value carries a valid date (value kind 5).
bool read_date_argument(const RuntimeValue& value, value::V7Date& out);
// An integer value of the language (a whole number that fits 64 bits, no fraction digits).
bool read_integer_argument(const RuntimeValue& value, int64_t& out);
// The applied value behind a run-time value, with the bridge's reason on failure.
bool restore_argument(const RuntimeValue& value, value::V7Value& out, std::string& reason);

RuntimeValue make_text_result(std::string_view text);
RuntimeValue make_integer_result(int64_t n);
RuntimeValue make_number_result(const value::Decimal& number);
RuntimeValue make_date_result(const value::V7Date& date);

RuntimeResponse text_response(std::string_view text);
RuntimeResponse integer_response(int64_t n);
RuntimeResponse number_response(const value::Decimal& number);
RuntimeResponse date_response(const value::V7Date& date);

}  // namespace pelmora77::module
