// Calendar dates and decimal numbers inside applied values: kind-5 values keep their date as
// the 19-character storage text, kind-6 values their number as decimal text with the written
// fraction digits kept (1.50 stays 1.50).
#pragma once

#include <cstdint>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"

namespace pelmora77::value {

// A date value; a kind-0 record when the date is invalid.
V7Value make_date_value(const V7Date& date);
// False unless the value is a date with a readable storage text.
bool read_date_value(const V7Value& value, V7Date& out);

// A number value holding the canonical text of the validated decimal; a kind-0 record when the
// decimal is invalid.
V7Value make_number_value(const Decimal& number);
// False unless the value is a number with a readable text; the result keeps the written fraction
// digits as its scale (the text 1.500 gives scale 3).
bool read_number_value(const V7Value& value, Decimal& out);
// A copy of the number rounded half away from zero to `places` fraction digits when it has more;
// false when the number cannot be read or rounded.
bool round_number_value(const V7Value& value, uint32_t places, V7Value& out);

}  // namespace pelmora77::value
