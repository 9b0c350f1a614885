// Text forms of account codes and 1SACCS cells (see the header).
#include "data/accounts/account_texts.h"

#include <cstdint>
#include <cwctype>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/values/identity_text.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::account {
namespace {

bool is_wide_space(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

bool is_ascii_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::vector<std::u16string_view> split_at_dots(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find(u'.', start);
    if (dot == std::u16string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

std::u16string_view trimmed_view(std::u16string_view text) {
  return pelmora77::trim_whitespace_view(text);
}

}  // namespace

std::u16string trim_whitespace(std::u16string_view text) {
  return std::u16string(trimmed_view(text));
}

std::u16string utf8_to_wide_strict(std::string_view utf8) {
  std::u16string wide;
  wide.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    uint32_t code = 0;
    size_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      extra = 3;
    } else {
      return {};
    }
    if (i + extra >= utf8.size() && extra != 0) return {};
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return {};
      code = (code << 6) | (next & 0x3F);
    }
    if (code > 0xFFFF) return {};
    wide.push_back(static_cast<char16_t>(code));
    i += extra + 1;
  }
  return wide;
}

std::u16string field_wide_text(const database::FieldValue& value) {
  const bool numeric = value.kind == database::FieldValueKind::Integer ||
                       value.kind == database::FieldValueKind::Number;
  if (numeric && !value.raw.empty()) {
    return utf8_to_wide_strict(database::trim_ascii_spaces(value.raw));
  }
  return utf8_to_wide_strict(database::logical_field_text(value));
}

std::u16string normalize_account_code(std::u16string_view code) {
  std::vector<std::u16string_view> parts = split_at_dots(trimmed_view(code));
  for (std::u16string_view& part : parts) part = trimmed_view(part);
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  std::u16string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) joined.push_back(u'.');
    joined.append(parts[i]);
  }
  return joined;
}

std::u16string unpadded_account_code(std::u16string_view code) {
  std::u16string joined;
  const std::vector<std::u16string_view> parts = split_at_dots(code);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) joined.push_back(u'.');
    std::u16string_view part = parts[i];
    bool digits = !part.empty();
    for (char16_t c : part) digits = digits && is_ascii_digit(c);
    if (digits) {
      while (part.size() > 1 && part.front() == u'0') part.remove_prefix(1);
    }
    joined.append(part);
  }
  return joined;
}

std::optional<std::u16string> digit_account_code(std::u16string_view code) {
  std::u16string digits;
  for (char16_t c : code) {
    if (c == u'.' || is_wide_space(c)) continue;
    if (!is_ascii_digit(c)) return std::nullopt;
    digits.push_back(c);
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

std::optional<std::u16string> canonical_base36_id(std::u16string_view text) {
  const std::u16string_view trimmed = trimmed_view(text);
  if (trimmed.empty() || trimmed == u"0") return std::nullopt;
  std::u16string decimal = data::base36_identity_to_decimal(std::u16string(trimmed));
  if (decimal.empty()) return std::nullopt;
  return decimal;
}

bool parse_logical_flag(const database::FieldValue& value) {
  const std::u16string text = trim_whitespace(field_wide_text(value));
  return text == u"1" || text == u"TRUE" || text == u"true" || text == u"Да" || text == u"ДА";
}

std::vector<std::u16string> split_words(std::u16string_view text) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_wide_space(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_wide_space(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::u16string join_key(std::u16string_view first, std::u16string_view second) {
  std::u16string key;
  key.reserve(first.size() + second.size() + 1);
  key.append(first).push_back(u'\x1F');
  key.append(second);
  return key;
}

}  // namespace pelmora77::account

namespace pelmora77::data {

std::optional<std::u16string> account_digit_key(std::u16string_view text) {
  return account::digit_account_code(text);
}

}  // namespace pelmora77::data
