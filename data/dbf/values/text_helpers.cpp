// Text and identity helpers of the data provider.
#include "data/dbf/values/text_helpers.h"

#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/values/identity_text.h"

namespace pelmora77::data {

namespace {

bool is_byte_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The 9-character part of a reference text after the kind prefix test: N (the number part,
// blank-trimmed) when the suffix is blank; nothing otherwise.
std::optional<std::u16string_view> reference_number_part(std::u16string_view expected_kind,
                                                         std::u16string_view text) {
  if (text.size() == 13) {
    const std::u16string_view prefix = trim_spaces_view(text.substr(0, 4));
    if (!prefix.empty() &&
        base36_identity_to_decimal(std::u16string(prefix)) != std::u16string(expected_kind)) {
      return std::nullopt;
    }
    text = text.substr(4);
  }
  if (text.size() != 9) return std::nullopt;
  if (!trim_spaces_view(text.substr(6)).empty()) return std::nullopt;
  const std::u16string_view number = trim_spaces_view(text.substr(0, 6));
  for (char16_t c : number) {
    // Only base-36 digits: the decimal reader below would also drop other white space.
    const bool digit =
        (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!digit) return std::nullopt;
  }
  return number;
}

}  // namespace

std::string_view trim_byte_range(std::string_view bytes) {
  size_t begin = 0;
  size_t end = bytes.size();
  while (begin < end && is_byte_space(bytes[begin])) ++begin;
  if (begin == end) return bytes.substr(end);
  while (end > begin && is_byte_space(bytes[end - 1])) --end;
  return bytes.substr(begin, end - begin);
}

std::u16string_view trim_spaces_view(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  return text.substr(begin, end - begin);
}

std::u16string from_utf8(std::string_view text) {
  if (text.empty()) return {};
  std::u16string wide = utf8_to_utf16(text);
  if (wide.empty()) return widen_ascii(text);
  return wide;
}

std::string to_utf8(std::u16string_view text) {
  if (text.empty()) return {};
  std::string narrow = utf16_to_utf8(text);
  if (narrow.empty()) throw std::runtime_error("cannot encode UTF-16 as UTF-8");
  return narrow;
}

std::u16string widen_ascii(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  for (char c : bytes) {
    wide.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
  }
  return wide;
}

std::optional<std::u16string> reference_text_to_object_number(std::u16string_view expected_kind,
                                                              std::u16string_view text) {
  if (trim_spaces_view(text).empty()) return std::u16string();
  const std::optional<std::u16string_view> number = reference_number_part(expected_kind, text);
  if (!number) return std::nullopt;
  if (number->empty() || *number == u"0") return std::u16string();
  std::u16string decimal = base36_identity_to_decimal(std::u16string(*number));
  if (decimal.empty()) return std::nullopt;
  return decimal;
}

std::optional<std::u16string> reference_text_to_dbf_identity(std::u16string_view expected_kind,
                                                             std::u16string_view text) {
  if (trim_spaces_view(text).empty()) return std::u16string();
  const std::optional<std::u16string_view> number = reference_number_part(expected_kind, text);
  if (!number) return std::nullopt;
  if (number->empty() || *number == u"0") return std::u16string();
  std::u16string normalised(6 - number->size(), u' ');
  normalised += *number;
  normalised += u"   ";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string identity = u"dbf-id:";
  for (char16_t c : normalised) {
    if (c > 0x7F) return std::nullopt;
    identity.push_back(kHex[c >> 4]);
    identity.push_back(kHex[c & 0xF]);
  }
  return identity;
}

bool reference_is_catalog_list_member(const value::Reference& reference,
                                      std::u16string_view catalog) {
  if (reference.empty) return false;
  if (reference.object_kind != u"catalog" || catalog.empty() || reference.metadata != catalog) {
    return false;
  }
  if (!reference.logical.empty()) return false;
  const bool no_tags =
      reference.id_suffix[0] == 0 && reference.id_suffix[1] == 0 && reference.id_suffix[2] == 0;
  if (reference.identity_mode == value::identity_mode::storage) {
    return !reference.storage.empty() && reference.numeric_id == 0 && no_tags;
  }
  if (reference.identity_mode == value::identity_mode::numeric) {
    return reference.storage.empty() && reference.numeric_id != 0;
  }
  return false;
}

}  // namespace pelmora77::data
