// The shell's shared predicates.
#include "app/shell/shell_shared_helpers.h"

#include <limits>
#include <string>

#include "core/value/dates/calendar_date.h"

namespace pelmora77 {
namespace {

constexpr int32_t kNumberRowKind = 6;

std::string ascii_of(std::u16string_view text, bool* ascii) {
  std::string out;
  out.reserve(text.size());
  *ascii = true;
  for (char16_t c : text) {
    if (c > 0x7F) *ascii = false;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

}  // namespace

bool is_empty_date_text(std::u16string_view text) {
  bool only_blanks = true;
  for (char16_t c : text) only_blanks = only_blanks && (c == u' ' || c == u'\t' || c == u'.');
  if (only_blanks || text == u"00.00.0000") return true;
  bool ascii = false;
  const std::string bytes = ascii_of(text, &ascii);
  if (!ascii) return false;
  value::V7Date date;
  if (!value::parse_date_text(bytes.data(), bytes.size(), date, 1950)) return false;
  return date.year == 1 && date.month == 1 && date.day == 1 && date.hour == 0 && date.minute == 0 &&
         date.second == 0;
}

bool row_number_matches(int32_t kind, std::u16string_view text, int64_t wanted) {
  if (kind != kNumberRowKind || text.empty()) return false;
  size_t i = 0;
  const bool negative = text[0] == u'-';
  if (negative || text[0] == u'+') ++i;
  if (i == text.size()) return false;
  // Accumulated as a negative number so that the smallest 64-bit value reads too.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    const int digit = c - u'0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<int64_t>::min()) return false;
    value = -value;
  }
  return value == wanted;
}

int32_t clamped_sum(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace pelmora77
