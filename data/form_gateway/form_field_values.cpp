// Typed input of form fields and field values as language values (see the header).
#include "data/form_gateway/form_field_values.h"

#include <utility>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/context_reference.h"

namespace pelmora77::application {
namespace {

constexpr uint32_t kTwoDigitYearPivot = 1950;

FormScalarInput refused_input(const char* code) {
  FormScalarInput input;
  input.code = code;
  return input;
}

// The text as ASCII bytes; false when a character is 128 or above.
bool narrow_form_ascii(const std::u16string& text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c >= 128) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// Characters, a surrogate pair counting once.
size_t character_count(const std::u16string& text) {
  size_t count = 0;
  for (char16_t c : text) {
    if (c < 0xDC00 || c > 0xDFFF) ++count;
  }
  return count;
}

bool only_form_blanks(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

std::u16string ascii_to_wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

FormScalarInput typed_date(const value::V7Value& current, const std::u16string& text) {
  if (text.empty()) return {true, value::make_date_value(value::V7Date{}), {}, {}};
  std::string ascii;
  if (!narrow_form_ascii(text, ascii)) return refused_input("form-date-not-ascii");
  value::V7Date date;
  if (!value::parse_date_text(ascii.data(), ascii.size(), date, kTwoDigitYearPivot)) {
    return refused_input("form-date-invalid");
  }
  value::V7Date held;
  if (ascii.size() == 10 && value::read_date_value(current, held) && held.year == date.year &&
      held.month == date.month && held.day == date.day) {
    date.hour = held.hour;
    date.minute = held.minute;
    date.second = held.second;
  }
  FormScalarInput input;
  input.ok = true;
  input.typed = value::make_date_value(date);
  if (input.typed.kind != value::kind::date) return refused_input("form-date-invalid");
  value::set_presentation_text(input.typed, ascii_to_wide(value::format_date_text(date)));
  return input;
}

FormScalarInput typed_number(const std::u16string& text, int32_t max_length, int32_t precision) {
  std::string ascii;
  if (!narrow_form_ascii(text, ascii)) return refused_input("form-number-not-ascii");
  if (only_form_blanks(ascii)) ascii = "0";
  for (char& c : ascii) {
    if (c == ',') c = '.';
  }
  value::Decimal number;
  if (!value::parse_decimal(ascii.data(), ascii.size(), number)) {
    return refused_input("form-number-invalid");
  }
  if (max_length > 0 && number.digits().size() > static_cast<size_t>(max_length)) {
    return refused_input("form-number-length-exceeded");
  }
  const size_t stop = ascii.find('.');
  const size_t fraction = stop == std::string::npos ? 0 : ascii.size() - stop - 1;
  if (precision >= 0 && fraction > static_cast<size_t>(precision)) {
    return refused_input("form-number-precision-exceeded");
  }
  FormScalarInput input;
  input.ok = true;
  input.typed = value::make_number_value(number);
  if (input.typed.kind != value::kind::number) return refused_input("form-number-invalid");
  value::set_presentation_text(input.typed, text);
  return input;
}

}  // namespace

FormScalarInput parse_form_scalar_input(const FieldEntry& field, const std::u16string& text,
                                        int32_t max_length, int32_t precision) {
  FormScalarInput input;
  const int32_t kind = field.value.kind;
  switch (kind) {
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      if (max_length > 0 && character_count(text) > static_cast<size_t>(max_length)) {
        return refused_input("form-string-length-exceeded");
      }
      input.ok = true;
      input.typed.kind = kind;
      input.typed.text = text;
      value::set_presentation_text(input.typed, text);
      break;
    case value::kind::date:
      input = typed_date(field.value, text);
      break;
    case value::kind::number:
      input = typed_number(text, max_length, precision);
      break;
    case value::kind::boolean:
      if (text != u"0" && text != u"1") return refused_input("form-boolean-invalid");
      input.ok = true;
      input.typed.kind = value::kind::boolean;
      input.typed.boolean = text == u"1";
      value::set_presentation_text(input.typed, text);
      break;
    default:
      return refused_input("form-scalar-kind-not-editable");
  }
  if (!input.ok) return input;
  if (!value::retain_v7_value(input.typed, &input.value)) return FormScalarInput{};
  return input;
}

module::RuntimeValue form_field_to_value(const FieldEntry& field) {
  if (field.value.kind == value::kind::boolean) {
    return module::RuntimeValue::from_integer(field.value.boolean ? 1 : 0);
  }
  module::RuntimeValue value;
  if (!value::retain_v7_value(field.value, &value)) return module::RuntimeValue();
  return value;
}

std::optional<module::RuntimeValue> record_reference_value(const ObjectSessionRecord& record) {
  const std::optional<int32_t> value_kind = object_value_kind(record.object_kind);
  if (!value_kind) return std::nullopt;
  if (record.metadata_id.empty() || record.storage_id.empty()) return std::nullopt;
  std::u16string type_scope;
  if (record.object_kind == u"document") {
    type_scope = record.document_type_id.empty() ? record.metadata_id : record.document_type_id;
  }
  std::optional<value::Reference> reference =
      make_context_reference(*value_kind, record.object_kind, record.metadata_id, record.storage_id,
                             std::move(type_scope), {});
  if (!reference) return std::nullopt;
  value::V7Value held;
  held.kind = *value_kind;
  held.has_reference = true;
  held.reference = std::move(*reference);
  module::RuntimeValue value;
  if (!value::retain_v7_value(held, &value)) return std::nullopt;
  return value;
}

std::optional<module::RuntimeValue> key_reference_value(const data::ObjectKey& key) {
  ObjectSessionRecord record;
  record.object_kind = key.kind;
  record.metadata_id = key.metadata_identity;
  record.storage_id = key.object_identity;
  record.document_type_id = key.qualifier;
  return record_reference_value(record);
}

}  // namespace pelmora77::application
