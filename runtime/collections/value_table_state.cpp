// Value table state: the consistency check, the shape lease, argument reading, column references
// and the conversion of values to a column's type.
#include "runtime/collections/value_table_state.h"

#include <charconv>
#include <limits>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"

namespace pelmora77::module {

namespace {

bool is_blank_byte(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Digits only, read as a magnitude; false on overflow of `limit`.
bool read_magnitude(std::string_view digits, uint64_t limit, uint64_t& out) {
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

bool signed_from_magnitude(bool negative, uint64_t magnitude, int64_t& out) {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!negative) {
    if (magnitude > kMax) return false;
    out = static_cast<int64_t>(magnitude);
    return true;
  }
  if (magnitude > kMax + 1) return false;
  out = magnitude == kMax + 1 ? std::numeric_limits<int64_t>::min()
                              : -static_cast<int64_t>(magnitude);
  return true;
}

// A whole base-10 signed integer: an optional minus, then digits and nothing else.
bool read_plain_integer(std::string_view text, int64_t& out) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  if (!read_magnitude(text, std::numeric_limits<uint64_t>::max(), magnitude)) return false;
  return signed_from_magnitude(negative, magnitude, out);
}

bool parse_text_decimal(std::string_view text, value::Decimal& out) {
  return parse_normal_decimal(text, out);
}

bool is_empty_cell_value(const RuntimeValue& value) {
  const int32_t kind = value.value_kind();
  if (kind == value::kind::undefined || kind == value::kind::empty) return true;
  if (value.kind() != runtime_kind::object || !value.text().empty()) return false;
  if (kind == 8 || kind == 10 || kind == 13 || kind == 22) return true;
  return value.typed() && value.typed()->has_reference && value.typed()->reference.empty;
}

std::optional<RuntimeValue> convert_to_reference_column(const RuntimeValue& value,
                                                        const RuntimeValue& column_default) {
  value::V7Value restored;
  if (!value::restore_v7_value(value, &restored)) return value;
  const value::V7Value& typed = *column_default.typed();
  value::V7Value adopted = restored;
  if (value::adopt_empty_reference_type(typed, adopted)) {
    RuntimeValue out;
    if (!value::retain_v7_value(adopted, &out)) return std::nullopt;
    return out;
  }
  const bool column_reference = (typed.kind == value::kind::catalog_reference ||
                                 typed.kind == value::kind::account_reference) &&
                                typed.has_reference &&
                                value::reference_is_well_formed(typed.kind, typed.reference);
  const int32_t kind = restored.kind;
  const bool scalar_kind = kind == value::kind::string || kind == value::kind::scalar ||
                           kind == value::kind::number || kind == value::kind::enumeration;
  const bool reference_ok = !restored.has_reference || kind == value::kind::enumeration;
  const bool enumeration_into_account =
      kind == value::kind::enumeration && typed.kind == value::kind::account_reference;
  if (column_reference && scalar_kind && reference_ok && !enumeration_into_account) {
    value::V7Value empty = value::make_undefined_v7_value();
    if (value::adopt_empty_reference_type(typed, empty)) {
      RuntimeValue out;
      if (value::retain_v7_value(empty, &out)) return out;
    }
  }
  return value;
}

}  // namespace

bool value_table_schema_is_valid(const ValueTableSnapshot& table) {
  const size_t n = table.identifiers.size();
  if (table.identifier_texts.size() != n || table.captions.size() != n ||
      table.widths.size() != n || table.visible.size() != n || table.type_names.size() != n ||
      table.lengths.size() != n || table.precisions.size() != n || table.formats.size() != n ||
      table.alignments.size() != n || table.image_settings.size() != n ||
      table.default_values.size() != n)
    return false;
  for (const auto& row : table.rows) {
    if (row.size() != n) return false;
  }
  if (table.display_order.empty()) return true;
  if (table.display_order.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (const uint32_t index : table.display_order) {
    if (index >= n || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

void value_table_materialize_order(ValueTableSnapshot& table) {
  if (!table.display_order.empty()) return;
  for (size_t i = 0; i < table.identifiers.size(); ++i)
    table.display_order.push_back(static_cast<uint32_t>(i));
}

void value_table_change_shape(ValueTableSnapshot& table) {
  if (table.shape_lease) table.shape_lease->valid = false;
  ++table.shape_generation;
  table.shape_lease = std::make_shared<ValueTableSnapshot::ShapeLease>();
}

std::string valid_utf8_or_empty(std::string_view bytes) {
  return text::is_valid_utf8(bytes) ? std::string(bytes) : std::string();
}

std::string trim_value_table_blanks(std::string_view text) {
  while (!text.empty() && is_blank_byte(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank_byte(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool integer_from_value(const RuntimeValue& value, int64_t& out) {
  if (value.kind() == runtime_kind::integer) {
    out = value.integer();
    return true;
  }
  if (value.kind() != runtime_kind::text) return false;
  const std::string text = trim_value_table_blanks(value.text());
  if (text.empty()) return false;
  if (value.value_kind() != value::kind::number) return read_plain_integer(text, out);
  value::Decimal number;
  if (!parse_text_decimal(text, number)) return false;
  const std::string digits = number.digits();
  const std::string_view whole = digits.size() > number.scale ? std::string_view(digits).substr(
                                                                    0, digits.size() - number.scale)
                                                              : std::string_view();
  size_t skip = 0;
  while (skip < whole.size() && whole[skip] == '0') ++skip;
  uint64_t magnitude = 0;
  if (!read_magnitude(whole.substr(skip), std::numeric_limits<uint64_t>::max(), magnitude))
    return false;
  return signed_from_magnitude(number.negative, magnitude, out);
}

std::optional<int64_t> exact_integer_from_value(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::integer) return value.integer();
  if (value.kind() != runtime_kind::text || value.value_kind() != value::kind::number)
    return std::nullopt;
  value::Decimal number;
  if (!parse_text_decimal(value.text(), number) || number.scale != 0) return std::nullopt;
  int64_t out = 0;
  if (!read_plain_integer(value::format_decimal(number), out)) return std::nullopt;
  return out;
}

std::optional<uint32_t> resolve_value_table_column_name(std::string_view name,
                                                        const ValueTableSnapshot& table) {
  const std::string text = valid_utf8_or_empty(name);
  const size_t count = table.identifiers.size();
  uint64_t number = 0;
  if (!text.empty() && read_magnitude(text, 0xFFFFFFFFull, number) && number >= 1 &&
      number <= count)
    return static_cast<uint32_t>(number - 1);
  for (size_t i = 0; i < count; ++i) {
    if (table.identifiers[i] == text) return static_cast<uint32_t>(i);
  }
  return std::nullopt;
}

std::optional<uint32_t> resolve_value_table_column(const RuntimeValue& value,
                                                   const ValueTableSnapshot& table) {
  if (value.kind() == runtime_kind::integer) {
    const int64_t v = value.integer();
    if (v >= 1 && v <= static_cast<int64_t>(table.identifiers.size()))
      return static_cast<uint32_t>(v - 1);
    return std::nullopt;
  }
  if (value.kind() != runtime_kind::text) return std::nullopt;
  return resolve_value_table_column_name(value.text(), table);
}

std::optional<std::vector<std::string>> parse_value_table_column_list(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::integer)
    return std::vector<std::string>{std::to_string(value.integer())};
  if (value.kind() != runtime_kind::text) return std::nullopt;
  std::vector<std::string> names;
  std::string_view rest = value.text();
  while (true) {
    const size_t comma = rest.find(',');
    std::string piece = valid_utf8_or_empty(trim_value_table_blanks(rest.substr(0, comma)));
    if (!piece.empty()) names.push_back(std::move(piece));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

RuntimeValue value_table_column_default(const RuntimeValue& type,
                                        const TypeValueResolver& resolver) {
  if (type.kind() != runtime_kind::text) return RuntimeValue();
  const std::string text = valid_utf8_or_empty(type.text());
  if (text == "Число" || text == "number") return RuntimeValue::from_integer(0);
  if (text == "Строка" || text == "string")
    return make_runtime_value_from_text(value::kind::string, "");
  if (resolver) {
    if (std::optional<RuntimeValue> resolved = resolver(type)) return *resolved;
  }
  return RuntimeValue();
}

std::optional<RuntimeValue> convert_to_value_table_column(const RuntimeValue& value,
                                                          const RuntimeValue& column_default) {
  const int32_t column_kind = column_default.value_kind();
  if (column_kind == value::kind::number) {
    if (is_empty_cell_value(value)) return column_default;
    if (value.value_kind() == value::kind::number) return value;
    if (value.kind() != runtime_kind::text) return std::nullopt;
    const int32_t kind = value.value_kind();
    if (value.text().empty() &&
        (kind == value::kind::scalar || kind == value::kind::string || kind == value::kind::text))
      return column_default;
    value::Decimal number;
    if (!parse_text_decimal(value.text(), number)) return std::nullopt;
    return make_runtime_value_from_text(value::kind::number, value::format_decimal(number));
  }
  if (column_kind == value::kind::string) {
    if (is_empty_cell_value(value)) return column_default;
    if (value.kind() == runtime_kind::text &&
        (value.value_kind() == value::kind::string || value.value_kind() == value::kind::scalar ||
         value.value_kind() == value::kind::number)) {
      // The same text as a string: the copy shares the text instead of allocating it again.
      RuntimeValue string = value;
      string.set_value_kind(value::kind::string);
      string.set_typed(nullptr);
      return string;
    }
    if (value.kind() == runtime_kind::integer)
      return make_runtime_value_from_text(value::kind::string, std::to_string(value.integer()));
    return std::nullopt;
  }
  if (column_kind == value::kind::catalog_reference && column_default.typed())
    return convert_to_reference_column(value, column_default);
  return value;
}

std::optional<std::string> checked_reference_presentation(const value::V7Value* own,
                                                          const value::V7Value& resolved) {
  if (!resolved.presentation.resolved) return std::nullopt;
  const std::u16string& shown = resolved.presentation.display_text();
  if (shown.empty()) return std::nullopt;
  const value::Reference& reference = resolved.reference;
  if (shown == reference.storage) return std::nullopt;
  if (reference.object_kind != u"account" && !reference.logical.empty() &&
      shown == reference.logical)
    return std::nullopt;
  if (shown.size() > 6 && shown.rfind(u"dbf-id:", 0) == 0) return std::nullopt;
  if (own && (own->kind != resolved.kind || !(own->reference == reference))) return std::nullopt;
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = shown;
  RuntimeValue converted;
  if (!value::retain_v7_value(text, &converted) || converted.kind() != runtime_kind::text ||
      converted.text().empty())
    return std::nullopt;
  return std::string(converted.text());
}

bool parse_normal_decimal(std::string_view text, value::Decimal& out) {
  value::Decimal parsed;
  if (!value::parse_decimal(text.data(), text.size(), parsed)) return false;
  return value::validate_decimal(parsed, out, true);
}

std::optional<value::Decimal> decimal_of_number_cell(const RuntimeValue& value) {
  value::Decimal number;
  if (value.kind() == runtime_kind::integer) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value.integer());
    if (!parse_normal_decimal(std::string_view(digits, static_cast<size_t>(written.ptr - digits)),
                              number))
      return std::nullopt;
    return number;
  }
  if (value.kind() == runtime_kind::text && parse_text_decimal(value.text(), number)) return number;
  return std::nullopt;
}

std::optional<value::Decimal> decimal_from_number_value(const RuntimeValue& value) {
  if (value.value_kind() != value::kind::number) return value::Decimal(false, "0", 0);
  return decimal_of_number_cell(value);
}

std::optional<RuntimeValue> number_value_of_decimal(const value::Decimal& number) {
  const std::string text = value::format_decimal(number);
  if (text.empty()) return std::nullopt;
  return make_runtime_value_from_text(value::kind::number, text);
}

}  // namespace pelmora77::module
