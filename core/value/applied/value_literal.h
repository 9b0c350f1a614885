// Applied values from literal texts of the configuration (default values, constants typed by
// hand): strings, numbers, dates and the Russian and English boolean words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::value {

namespace literal_type {
inline constexpr int32_t string = 1;
inline constexpr int32_t number = 2;
inline constexpr int32_t date = 3;
inline constexpr int32_t boolean = 4;
}  // namespace literal_type

// The value of `text` read as a literal of `type`, with its presentation set; nothing when the
// text does not fit the type or the type is unknown. A blank date text gives the empty date.
std::optional<V7Value> parse_literal_text(int32_t type, const std::u16string& text);

}  // namespace pelmora77::value
