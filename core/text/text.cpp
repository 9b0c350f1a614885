// Conversions between wide, UTF-8 and ASCII texts, and invariant lower-casing.
#include "core/text/text.h"

#include <cwctype>

#include "platform/lower_case.h"
#include "platform/narrow_text.h"
#include "platform/text_conversion.h"

namespace pelmora77 {

std::string utf16_to_utf8(std::u16string_view text) { return platform::utf16_to_utf8(text); }

std::u16string utf8_to_utf16(std::string_view text) { return platform::utf8_to_utf16(text); }

namespace module {

// The conversion done without the operating system; gives the same results as the one above.
std::string utf16_to_utf8(std::u16string_view text) {
  return platform::portable_utf16_to_utf8(text);
}

std::string utf16_to_utf8_with_fallback(std::u16string_view text, const char* fallback) {
  std::string converted = utf16_to_utf8(text);
  if (!converted.empty()) return converted;
  return fallback == nullptr ? std::string() : std::string(fallback);
}

}  // namespace module

namespace text {

std::string ascii_from_wide(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t unit : text) {
    if (unit >= 0x80) return {};
    out.push_back(static_cast<char>(unit));
  }
  return out;
}

bool is_all_digits(std::u16string_view text) {
  if (text.empty()) return false;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return true;
}

bool is_one_of(std::u16string_view key, std::initializer_list<std::u16string_view> words) {
  for (std::u16string_view word : words) {
    if (key == word) return true;
  }
  return false;
}

}  // namespace text

namespace value {

bool wide_to_ascii(std::u16string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (const char16_t unit : text) {
    if (unit >= 0x80) return false;
    out.push_back(static_cast<char>(unit));
  }
  return true;
}

std::u16string widen_ascii(const char* bytes, size_t length) {
  std::u16string out;
  if (bytes == nullptr) return out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<unsigned char>(bytes[i]));
  return out;
}

std::u16string widen_c_string(const char* text) { return platform::widen_narrow_path_text(text); }

std::u16string to_lower_case(const char16_t* units, size_t count) {
  if (units == nullptr || count == 0) return {};
  const std::u16string_view text(units, count);
  if (auto mapped = platform::lower_case_invariant(text)) return std::move(*mapped);
  std::u16string out(text);
  for (char16_t& unit : out) {
    const auto lower = static_cast<uint32_t>(std::towlower(static_cast<std::wint_t>(unit)));
    if (lower <= 0xFFFF) unit = static_cast<char16_t>(lower);
  }
  return out;
}

}  // namespace value

}  // namespace pelmora77
