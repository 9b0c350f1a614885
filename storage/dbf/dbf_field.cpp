#include "storage/dbf/dbf_field.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::database {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string text) {
  for (char& c : text) c = ascii_lower(c);
  return text;
}

// Signed 64-bit prefix reading: optional sign, then digits up to the first non-digit.
std::optional<int64_t> read_integer_prefix(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
  // Accumulate as a negative number so that INT64_MIN is reachable.
  int64_t value = 0;
  constexpr int64_t kMin = INT64_MIN;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    const int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == kMin) return std::nullopt;
  return -value;
}

// Longest valid floating-point prefix in the classic notation.
std::optional<double> read_double_prefix(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && (*begin == '-' || *begin == '+')) return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The field's bytes without leading and trailing white space, as trim_ascii_spaces trims them.
std::string_view trimmed_view(const std::string& raw) {
  size_t begin = 0;
  size_t end = raw.size();
  while (begin < end && is_ascii_space(raw[begin])) ++begin;
  while (end > begin && is_ascii_space(raw[end - 1])) --end;
  return std::string_view(raw).substr(begin, end - begin);
}

void set_unparsed(FieldValue& value, std::string_view trimmed) {
  value.kind = FieldValueKind::Unparsed;
  value.text = decode_dbf_text(trimmed.data(), trimmed.size());
}

void decode_numeric(const Field& field, FieldValue& value, std::string_view trimmed) {
  if (field.decimals == 0) {
    const auto integer = read_integer_prefix(trimmed);
    if (!integer) return set_unparsed(value, trimmed);
    value.kind = FieldValueKind::Integer;
    value.integer = *integer;
    return;
  }
  const auto number = read_double_prefix(trimmed);
  if (!number) return set_unparsed(value, trimmed);
  value.kind = FieldValueKind::Number;
  value.number = *number;
}

void check_record(const uint8_t* record, size_t length) {
  if (record == nullptr || length == 0) throw std::runtime_error("DBF record is empty");
}

int sign_of(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

template <typename T>
int three_way(T a, T b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

int compare_texts(const std::string& a, const std::string& b) { return sign_of(a.compare(b)); }

std::string number_text(double number) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

}  // namespace

FieldValue decode_field(const Field& field, const uint8_t* bytes) {
  FieldValue value;
  value.raw.assign(reinterpret_cast<const char*>(bytes), field.length);
  const std::string_view trimmed = trimmed_view(value.raw);
  if (trimmed.empty()) return value;
  switch (field.type) {
    case 'N':
    case 'F':
      decode_numeric(field, value, trimmed);
      return value;
    case 'L': {
      const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(trimmed[0])));
      value.kind = FieldValueKind::Logical;
      value.logical = (first == 'Y' || first == 'T' || first == '1');
      return value;
    }
    case 'D':
      // Bytes 0x80-0xFF are Windows-1251 letters: spliced into a date text they would hand out
      // invalid UTF-8, so such a field decodes as text like every other field.
      if (trimmed.size() == 8 &&
          std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return (c & 0x80) == 0; })) {
        value.kind = FieldValueKind::Date;
        value.text.reserve(10);
        value.text.append(trimmed.substr(0, 4)).append(1, '-');
        value.text.append(trimmed.substr(4, 2)).append(1, '-').append(trimmed.substr(6, 2));
        return value;
      }
      break;
    default:
      break;
  }
  value.kind = FieldValueKind::Text;
  value.text = decode_dbf_text(trimmed.data(), trimmed.size());
  return value;
}

std::vector<size_t> dbf_field_offsets(const std::vector<Field>& schema) {
  std::vector<size_t> offsets;
  offsets.reserve(schema.size());
  size_t offset = 1;
  for (const Field& field : schema) {
    offsets.push_back(offset);
    offset += field.length;
  }
  return offsets;
}

RowValues::RowValues(std::shared_ptr<const RowLayout> layout)
    : layout_(std::move(layout)),
      bytes_(std::make_unique<uint8_t[]>(layout_ ? layout_->byte_length : 0)) {}

RowValues::RowValues(const RowValues& other) : layout_(other.layout_) {
  if (!other.bytes_) return;
  bytes_ = std::make_unique<uint8_t[]>(layout_->byte_length);
  std::memcpy(bytes_.get(), other.bytes_.get(), layout_->byte_length);
}

RowValues& RowValues::operator=(const RowValues& other) {
  if (this != &other) *this = RowValues(other);
  return *this;
}

FieldValue RowValues::operator[](size_t index) const {
  if (index >= size()) throw std::out_of_range("DBF row value index out of range");
  const Field& field = layout_->fields[index];
  const uint8_t* bytes = bytes_.get() + layout_->offsets[index];
  if (!layout_->raw_mode) return decode_field(field, bytes);
  FieldValue value;
  value.kind = FieldValueKind::Unparsed;
  value.raw.assign(reinterpret_cast<const char*>(bytes), field.length);
  return value;
}

Row decode_dbf_record_fields(const std::vector<Field>& schema, const uint8_t* record,
                             size_t length) {
  check_record(record, length);
  auto layout = std::make_shared<RowLayout>();
  layout->fields = schema;
  layout->offsets.reserve(schema.size());
  size_t offset = 1;
  for (const Field& field : schema) {
    if (field.length > length - offset) throw std::runtime_error("DBF field exceeds record");
    layout->offsets.push_back(static_cast<uint32_t>(offset - 1));
    offset += field.length;
  }
  if (offset != length) throw std::runtime_error("DBF schema does not match record width");
  layout->byte_length = static_cast<uint32_t>(length - 1);
  Row row;
  row.deleted = record[0] == '*';
  row.values = RowValues(std::move(layout));
  std::memcpy(row.values.bytes(), record + 1, length - 1);
  data::count_provider(&data::ProviderTelemetryCounters::decoded_rows);
  return row;
}

ProjectedRowDecoder::ProjectedRowDecoder(const std::vector<Field>& schema,
                                         const std::vector<size_t>& offsets,
                                         const std::vector<size_t>& kept, bool raw_mode) {
  auto layout = std::make_shared<RowLayout>();
  layout->raw_mode = raw_mode;
  uint32_t at = 0;
  for (size_t index : kept) {
    // An index outside the schema is refused by decode(), before any row is built.
    if (index >= schema.size() || index >= offsets.size()) {
      source_offsets_.push_back(SIZE_MAX);
      continue;
    }
    layout->fields.push_back(schema[index]);
    layout->offsets.push_back(at);
    source_offsets_.push_back(offsets[index]);
    at += schema[index].length;
  }
  layout->byte_length = at;
  layout_ = std::move(layout);
}

Row ProjectedRowDecoder::decode(const uint8_t* record, size_t length) const {
  check_record(record, length);
  const std::vector<Field>& fields = layout_->fields;
  size_t field_index = 0;
  for (const size_t offset : source_offsets_) {
    if (offset == SIZE_MAX) throw std::invalid_argument("DBF projected field outside schema");
    if (offset > length || fields[field_index].length > length - offset) {
      throw std::runtime_error("DBF field exceeds record");
    }
    ++field_index;
  }
  Row row;
  row.deleted = record[0] == '*';
  row.values = RowValues(layout_);
  for (size_t i = 0; i < fields.size(); ++i) {
    std::memcpy(row.values.bytes() + layout_->offsets[i], record + source_offsets_[i],
                fields[i].length);
  }
  data::count_provider(&data::ProviderTelemetryCounters::decoded_rows);
  return row;
}

Row decode_projected_dbf_record(const std::vector<Field>& schema,
                                const std::vector<size_t>& offsets, const std::vector<size_t>& kept,
                                const uint8_t* record, size_t length, bool raw_mode) {
  return ProjectedRowDecoder(schema, offsets, kept, raw_mode).decode(record, length);
}

std::string logical_field_text(const FieldValue& value) {
  switch (value.kind) {
    case FieldValueKind::Empty:
      return {};
    case FieldValueKind::Integer:
      return std::to_string(value.integer);
    case FieldValueKind::Number:
      return number_text(value.number);
    case FieldValueKind::Logical:
      return value.logical ? "true" : "false";
    case FieldValueKind::Text:
    case FieldValueKind::Date:
    case FieldValueKind::Unparsed:
      break;
  }
  if (!value.text.empty()) return value.text;
  return decode_dbf_text(trim_ascii_spaces(value.raw));
}

bool field_value_truth(const FieldValue& value) {
  if (value.kind == FieldValueKind::Logical) return value.logical;
  return !trim_ascii_spaces(logical_field_text(value)).empty();
}

int compare_field_values(const FieldValue& a, const FieldValue& b) {
  const bool a_integer = a.kind == FieldValueKind::Integer;
  const bool b_integer = b.kind == FieldValueKind::Integer;
  if (a_integer && b_integer) return three_way(a.integer, b.integer);
  const bool a_numeric = a_integer || a.kind == FieldValueKind::Number;
  const bool b_numeric = b_integer || b.kind == FieldValueKind::Number;
  if (a_numeric && b_numeric) {
    const double x = a_integer ? static_cast<double>(a.integer) : a.number;
    const double y = b_integer ? static_cast<double>(b.integer) : b.number;
    return three_way(x, y);  // NaN compares equal
  }
  if (a.kind == FieldValueKind::Logical && b.kind == FieldValueKind::Logical) {
    return three_way(a.logical, b.logical);
  }
  return compare_texts(logical_field_text(a), logical_field_text(b));
}

int compare_field_with_literal(const FieldValue& value, const std::string& literal) {
  std::string text = literal;
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    text = text.substr(1, text.size() - 2);
  }
  if (value.kind == FieldValueKind::Date) {
    if (auto date = normalize_date_literal(text)) text = *date;
  }
  const std::string trimmed = trim_ascii_spaces(text);
  switch (value.kind) {
    case FieldValueKind::Integer:
      if (auto integer = read_integer_prefix(trimmed)) return three_way(value.integer, *integer);
      break;
    case FieldValueKind::Number:
      if (auto number = read_double_prefix(trimmed)) return three_way(value.number, *number);
      break;
    case FieldValueKind::Logical: {
      const std::string lower = ascii_lower(trimmed);
      const bool truth = lower == "true" || lower == "t" || trimmed == "1";
      if (truth == value.logical) return 0;
      return value.logical ? 1 : -1;
    }
    default:
      break;
  }
  return compare_texts(logical_field_text(value), text);
}

std::optional<std::string> normalize_date_literal(const std::string& literal) {
  const std::string t = trim_ascii_spaces(literal);
  const auto all_digits = [&t](size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
      if (!is_digit(t[i])) return false;
    }
    return true;
  };
  if (t.size() == 8 && all_digits(0, 8)) {
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
  }
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && all_digits(0, 4) && all_digits(5, 2) &&
      all_digits(8, 2)) {
    return t.substr(0, 10);
  }
  return std::nullopt;
}

size_t require_field_index(const std::vector<Field>& schema, const std::string& name) {
  const std::string wanted = ascii_lower(name);
  for (size_t i = 0; i < schema.size(); ++i) {
    if (schema[i].name.size() == name.size() && ascii_lower(schema[i].name) == wanted) return i;
  }
  throw std::runtime_error("unknown DBF column: " + name);
}

}  // namespace pelmora77::database
