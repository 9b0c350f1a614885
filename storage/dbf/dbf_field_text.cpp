// Field texts of the provider over the DBF engine's own codecs: the character codec here adds
// only the strict conversion's error texts and the cut to the field width; dates, numbers and
// logical fields are the engine's writable field texts.
#include "storage/dbf/dbf_field_text.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/text/text.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::data {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_space_byte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const database::Cp1251EncodeRules& written_value_rules() {
  static const database::Cp1251EncodeRules rules = [] {
    database::Cp1251EncodeRules r;
    r.invalid_lead = "invalid UTF-8 fixture value";
    r.invalid_continuation = "invalid UTF-8 fixture value";
    r.truncated = "truncated UTF-8 fixture value";
    r.outside = "fixture value is outside Windows-1251";
    r.four_byte_sequences = false;
    r.overlong_ascii = false;
    return r;
  }();
  return rules;
}

std::u16string widen_ascii(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::u16string field_value_to_text(const database::FieldValue& value) {
  const bool numeric = value.kind == database::FieldValueKind::Integer ||
                       value.kind == database::FieldValueKind::Number;
  if (numeric && !value.raw.empty()) {
    return utf8_to_utf16(database::trim_ascii_spaces(value.raw));
  }
  return utf8_to_utf16(database::logical_field_text(value));
}

std::string utf8_to_windows1251(const std::string& utf8) {
  return database::encode_dbf_text(utf8, written_value_rules());
}

std::string encode_field_text(const database::Field& field, const std::u16string& text) {
  const std::string utf8 = utf16_to_utf8(text);
  // The strict converter gives nothing for a lone surrogate, which no code page holds.
  if (utf8.empty() && !text.empty()) throw std::runtime_error(written_value_rules().outside);
  return encode_field_text(field, utf8);
}

std::string encode_field_text(const database::Field& field, const std::string& utf8) {
  if (ascii_upper(field.type) != 'C') return database::writable_field_text(field, utf8);
  std::string bytes = utf8_to_windows1251(utf8);
  bytes.resize(field.length, ' ');
  return bytes;
}

bool is_blank_or_zero(const char* bytes, size_t length) {
  size_t begin = 0;
  size_t end = length;
  while (begin < end && is_space_byte(bytes[begin])) ++begin;
  while (end > begin && is_space_byte(bytes[end - 1])) --end;
  return end == begin || (end - begin == 1 && bytes[begin] == '0');
}

std::u16string format_time_of_day(const std::u16string& text) {
  const std::u16string digits = trim_whitespace(text);
  if (digits.empty()) return {};
  uint64_t value = 0;
  for (char16_t c : digits) {
    uint64_t digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'Z') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'z') {
      digit = c - u'a' + 10;
    } else {
      return text;
    }
    if (value > (UINT64_MAX - digit) / 36) return text;
    value = value * 36 + digit;
  }
  const uint64_t seconds = value / 10000;
  if (seconds > 86399) return text;
  // Written digit by digit: list pages format a time per row.
  const uint64_t parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
  std::u16string out(8, u':');
  for (size_t i = 0; i < 3; ++i) {
    out[i * 3] = static_cast<char16_t>(u'0' + parts[i] / 10);
    out[i * 3 + 1] = static_cast<char16_t>(u'0' + parts[i] % 10);
  }
  return out;
}

void PendingFieldValues::set(uint32_t field_slot, value::Decimal number) {
  values_.emplace_back(field_slot, std::move(number));
}

void PendingFieldValues::apply(const std::vector<database::Field>& fields,
                               const std::vector<uint32_t>& offsets, std::vector<uint8_t>& row) {
  for (const auto& [slot, number] : values_) {
    const std::string name = slot < fields.size() ? fields[slot].name : std::to_string(slot);
    try {
      if (slot >= fields.size() || slot >= offsets.size()) {
        throw std::runtime_error("field slot outside the row");
      }
      const database::Field& field = fields[slot];
      const char type = ascii_upper(field.type);
      std::string bytes;
      if (type == 'N' || type == 'F') {
        bytes = database::require_numeric_field(field, number);
      } else if (type == 'C') {
        bytes = value::format_decimal(number);
        bytes.resize(field.length, ' ');
      } else {
        bytes = encode_field_text(field, widen_ascii(value::format_decimal(number)));
      }
      if (offsets[slot] + bytes.size() > row.size()) {
        throw std::runtime_error("DBF field exceeds record");
      }
      std::copy(bytes.begin(), bytes.end(), row.begin() + offsets[slot]);
    } catch (const std::exception& error) {
      throw std::runtime_error(name + ": " + error.what());
    }
  }
  applied_total_ += values_.size();
  values_.clear();
}

}  // namespace pelmora77::data
