// Typed readings of stored field texts (see the header). References are built through the
// object run time's checked reference builder, so a reading never yields a reference that the
// rest of the system would refuse.
#include "data/dbf/values/field_value_text.h"

#include <initializer_list>
#include <string_view>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "storage/dbf/dbf_field.h"
#include "storage/dbf/dbf_field_text.h"

namespace pelmora77::data {

namespace {

using text::is_one_of;

bool is_reference_request(int32_t kind) {
  return kind == value::kind::catalog_reference || kind == value::kind::document_reference;
}

const char16_t* kind_word(int32_t kind) {
  return kind == value::kind::catalog_reference ? u"catalog" : u"document";
}

bool is_blank_identity_byte(char c) { return c == ' ' || c == '0' || c == '\0'; }

bool all_blank_identity_bytes(std::string_view bytes) {
  for (char c : bytes) {
    if (!is_blank_identity_byte(c)) return false;
  }
  return true;
}

// The empty reference of a kind whose metadata object is unknown.
value::V7Value empty_reference_of(int32_t kind) {
  value::V7Value result;
  result.kind = kind;
  result.has_reference = true;
  result.reference.object_kind = kind_word(kind);
  result.reference.empty = true;
  return result;
}

// A reference of `kind` to the object stored as `identity` bytes of the kind with the base-36
// metadata identity `base36_kind`; an identity of blanks gives the kind's empty reference.
std::optional<value::V7Value> make_reference(int32_t kind, const std::u16string& base36_kind,
                                             const std::string& identity) {
  const std::u16string metadata = base36_identity_to_decimal(base36_kind);
  if (metadata.empty()) return std::nullopt;
  const std::u16string storage =
      all_blank_identity_bytes(identity) ? std::u16string() : make_dbf_identity(identity);
  const bool document = kind == value::kind::document_reference;
  std::optional<value::Reference> reference = make_context_reference(
      kind, kind_word(kind), metadata, storage, document ? metadata : std::u16string(), {});
  if (!reference) return std::nullopt;
  value::V7Value result;
  result.kind = kind;
  result.has_reference = true;
  result.reference = std::move(*reference);
  return result;
}

// The bytes of an ASCII text; nothing when a unit is not ASCII.
std::optional<std::string> ascii_bytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

// UTF-8 of a wide text; nothing when it holds a lone surrogate.
std::optional<std::string> utf8_of(const std::u16string& text) {
  std::string utf8 = utf16_to_utf8(text);
  if (utf8.empty() && !text.empty()) return std::nullopt;
  return utf8;
}

bool is_digit_text(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

std::optional<value::V7Value> typed_reference(const std::u16string& text, int32_t requested_kind) {
  const int32_t kind = (text[0] == u'B' || text[0] == u'b') ? value::kind::catalog_reference
                                                            : value::kind::document_reference;
  if (is_reference_request(requested_kind) && requested_kind != kind) return std::nullopt;
  // Trimming took the blank suffix of the identity; its stored bytes are nine wide.
  std::u16string identity = text.substr(6, 9);
  identity.resize(9, u' ');
  const std::optional<std::string> bytes = ascii_bytes(identity);
  if (!bytes) return std::nullopt;
  return make_reference(kind, text.substr(2, 4), *bytes);
}

// "<base-36 kind> <identity>" for a requested reference.
std::optional<value::V7Value> two_word_reference(const std::u16string& text, int32_t kind) {
  const size_t gap = text.find_first_of(u" \t\r\n\v\f");
  if (gap == std::u16string::npos) return std::nullopt;
  const size_t second = text.find_first_not_of(u" \t\r\n\v\f", gap);
  const std::u16string kind_text = text.substr(0, gap);
  const std::u16string identity = text.substr(second);
  if (identity.find_first_of(u" \t\r\n\v\f") != std::u16string::npos) return std::nullopt;
  const std::optional<std::string> bytes = ascii_bytes(identity);
  if (!bytes) return std::nullopt;
  return make_reference(kind, kind_text, *bytes);
}

}  // namespace

bool parse_boolean_text(const database::FieldValue& value) {
  return is_one_of(normalize_name_key(field_value_to_text(value)),
                   {u"1", u"t", u"true", u"y", u"yes", u"*"});
}

bool parse_strict_boolean_text(const database::FieldValue& value) {
  return is_one_of(normalize_name_key(field_value_to_text(value)), {u"1", u"t", u"true"});
}

bool text_flags_include(const std::u16string& text, uint64_t mask) {
  const std::u16string key = normalize_name_key(text);
  if (!is_digit_text(key)) return false;
  uint64_t number = 0;
  for (char16_t c : key) {
    const auto digit = static_cast<uint64_t>(c - u'0');
    if (number > (UINT64_MAX - digit) / 10) return false;
    number = number * 10 + digit;
  }
  return (number & mask) != 0;
}

std::string value_storage_text(const value::V7Value& value) {
  return utf16_to_utf8(value::v7value_text(value));
}

std::optional<std::string> value_to_field_text(const value::V7Value& value) {
  if (value.has_reference || value::is_reference_kind(value.kind)) {
    if (!value.has_reference) return std::nullopt;
    if (value.reference.empty) return std::string("     0   ");
    // An enumeration value named by its decimal id is stored as that id in base 36.
    if (value.kind == value::kind::enumeration) {
      const value::Reference& reference = value.reference;
      if (reference.identity_mode != value::identity_mode::none || !reference.storage.empty() ||
          reference.logical.empty()) {
        return std::nullopt;
      }
      const std::u16string base36 = decimal_to_base36(reference.logical);
      if (base36.empty()) return std::nullopt;
      return utf8_of(base36);
    }
    return parse_dbf_identity(value.reference.storage);
  }
  switch (value.kind) {
    case value::kind::undefined:
    case value::kind::empty:
      return std::string();
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      return utf8_of(value.text);
    case value::kind::number:
      return utf8_of(value.number);
    case value::kind::date:
      return utf8_of(value.date.substr(0, 10));
    case value::kind::boolean:
      return std::string(value.boolean ? "true" : "false");
    default:
      return std::nullopt;
  }
}

std::optional<value::V7Value> value_from_typed_text(const std::u16string& raw,
                                                    int32_t requested_kind) {
  const std::u16string text = trim_white_space(raw);
  const bool reference_request = is_reference_request(requested_kind);
  if (text.empty()) {
    if (reference_request) return empty_reference_of(requested_kind);
    return value::set_empty_v7_value();
  }
  if (text == u"0" && reference_request) return empty_reference_of(requested_kind);
  const char16_t letter = text[0] >= u'a' && text[0] <= u'z' ? text[0] - u'a' + u'A' : text[0];
  const std::u16string rest = text.substr(1);
  if (letter == u'U' && rest.empty()) return value::make_undefined_v7_value();
  if (letter == u'N') {
    const std::optional<std::string> digits = ascii_bytes(trim_white_space(rest));
    value::Decimal number;
    if (!digits || !value::parse_decimal(digits->data(), digits->size(), number)) {
      return std::nullopt;
    }
    value::V7Value result;
    result.kind = value::kind::number;
    result.number = trim_white_space(rest);
    return result;
  }
  if (letter == u'S') {
    value::V7Value result;
    result.kind = value::kind::string;
    result.text = rest;
    return result;
  }
  if (letter == u'D') {
    const std::u16string digits = trim_white_space(rest);
    if (digits.size() != 8 || !is_digit_text(digits)) return std::nullopt;
    value::V7Value result;
    result.kind = value::kind::date;
    result.date = digits.substr(0, 4) + u"-" + digits.substr(4, 2) + u"-" + digits.substr(6, 2) +
                  u" 00:00:00";
    return result;
  }
  if ((letter == u'B' || letter == u'O') && text.size() >= 12) {
    return typed_reference(text, requested_kind);
  }
  if (reference_request) return two_word_reference(text, requested_kind);
  return std::nullopt;
}

std::optional<value::V7Value> decode_reference_field(const char* bytes, size_t length,
                                                     int32_t requested_kind) {
  const std::string_view field(bytes, length);
  const bool reference_request = is_reference_request(requested_kind);
  if (reference_request && (length == 9 || length == 13) && all_blank_identity_bytes(field)) {
    return value_from_typed_text(u"", requested_kind);
  }
  if (length >= 12 && (field[0] == 'B' || field[0] == 'b' || field[0] == 'O' || field[0] == 'o')) {
    const int32_t kind = (field[0] == 'O' || field[0] == 'o') ? value::kind::document_reference
                                                              : value::kind::catalog_reference;
    const std::string kind_text(field.substr(2, 4));
    return make_reference(kind, std::u16string(kind_text.begin(), kind_text.end()),
                          std::string(field.substr(6, 9)));
  }
  if (reference_request && length >= 13) {
    const std::string kind_text(field.substr(0, 4));
    return make_reference(requested_kind, std::u16string(kind_text.begin(), kind_text.end()),
                          std::string(field.substr(4, 9)));
  }
  const std::u16string text = utf8_to_utf16(field);
  if (text.empty() && length != 0) return std::nullopt;  // not UTF-8
  return value_from_typed_text(text, requested_kind);
}

std::optional<value::V7Value> decode_typed_field(const char* bytes, size_t length) {
  return decode_reference_field(bytes, length, value::kind::none);
}

DecodedFieldText decode_field_text(const database::FieldValue& value) {
  return DecodedFieldText{field_value_to_text(value), value.raw};
}

}  // namespace pelmora77::data
