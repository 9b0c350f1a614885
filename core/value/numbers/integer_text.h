// Whole-text reading and writing of signed 64-bit integers in base 10, as the run-time value
// bridge uses them: an optional "-", then one or more ASCII digits; no "+", no blanks, no
// fraction, no overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::value {

std::optional<int64_t> parse_int64_exact(std::string_view text);
std::optional<int64_t> parse_int64_exact(std::u16string_view text);

// Decimal digits with a leading "-" for negative values, no leading zeros.
std::string format_int64(int64_t value);

}  // namespace pelmora77::value
