#include "app/launcher/legacy/int64_field.h"

#include <charconv>
#include <string>

namespace pelmora77 {
namespace {

std::u16string widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

void write_int64_field(std::u16string& writer, int64_t value) {
  write_counted_field(writer, widen(std::to_string(value)));
}

bool read_int64_field(TextScanner& scanner, int64_t& value) {
  std::u16string field;
  scanner.read_counted_field(field);
  if (!scanner.ok()) return false;
  std::string ascii;
  ascii.reserve(field.size());
  for (char16_t unit : field) {
    if (unit > 0x7F) {
      scanner.fail();
      return false;
    }
    ascii.push_back(static_cast<char>(unit));
  }
  int64_t parsed = 0;
  const char* end = ascii.data() + ascii.size();
  const auto [stop, error] = std::from_chars(ascii.data(), end, parsed, 10);
  // The round trip rules out leading zeros, "+", "-0" and white space in one test.
  if (error != std::errc() || stop != end || std::to_string(parsed) != ascii) {
    scanner.fail();
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace pelmora77
