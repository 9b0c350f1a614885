// Exact base-10 reading and writing of signed 64-bit integers.
#include "core/value/numbers/integer_text.h"

namespace pelmora77::value {

namespace {

template <class Char>
std::optional<int64_t> parse_exact(std::basic_string_view<Char> text) {
  size_t position = 0;
  const bool negative = !text.empty() && text[0] == Char('-');
  if (negative) position = 1;
  if (position == text.size()) return std::nullopt;
  // Accumulate the magnitude as unsigned so that the smallest value is representable.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (; position < text.size(); ++position) {
    const Char c = text[position];
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - Char('0'));
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(~magnitude + 1);  // two's complement; exact for 2^63 too
}

}  // namespace

std::optional<int64_t> parse_int64_exact(std::string_view text) { return parse_exact(text); }

std::optional<int64_t> parse_int64_exact(std::u16string_view text) { return parse_exact(text); }

std::string format_int64(int64_t value) {
  const bool negative = value < 0;
  uint64_t magnitude = negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
  char buffer[24];
  char* end = buffer + sizeof(buffer);
  char* begin = end;
  do {
    *--begin = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--begin = '-';
  return std::string(begin, end);
}

}  // namespace pelmora77::value
