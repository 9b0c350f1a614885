// Construction, kind names and text forms of the applied value.
#include "core/value/applied/v7_value.h"

#include "core/value/applied/value_reference.h"

namespace pelmora77::value {

namespace {

// Indexed by kind code; entry 0 stands for every code without a token.
constexpr const char* kind_tokens[] = {
    "unsupported",
    "undefined",
    "empty",
    "scalar",
    "string",
    "date",
    "number",
    "boolean",
    "catalog_reference",
    "catalog_object",
    "document_reference",
    "document_object",
    "enumeration",
    "account_reference",
    "subconto_kind",
    "accounting_totals",
    "value_list",
    "value_table",
    "query",
    "text",
    "table_document",
    "external_component",
    "composite_reference",
    "accounting_operation",
    "accounting_posting",
    "periodic_attribute",
    "table_section",
    "account_chart",
};
static_assert(sizeof(kind_tokens) / sizeof(kind_tokens[0]) == kind::last + 1);

}  // namespace

bool Reference::is_default() const {
  return object_kind.empty() && metadata.empty() && type_detail.empty() && logical.empty() &&
         storage.empty() && type_scope.empty() && !empty && identity_mode == 0 && numeric_id == 0 &&
         id_suffix == std::array<uint8_t, 3>{};
}

bool V7Value::holds_well_formed_reference() const {
  return has_reference && reference_is_well_formed(kind, reference);
}

std::u16string V7Value::scalar_text() const {
  if (is_reference_like(*this)) {
    if (reference.empty) return {};
    if (kind == kind::enumeration) return reference.logical;
    return reference.storage;
  }
  if (kind == kind::boolean) return boolean ? u"1" : u"0";
  if (!number.empty()) return number;
  if (!date.empty()) return date;
  return text;
}

const char* value_kind_name(int32_t value_kind) {
  if (value_kind < 1 || value_kind > kind::last) return kind_tokens[0];
  return kind_tokens[value_kind];
}

bool is_reference_kind(int32_t value_kind) {
  return (value_kind >= kind::catalog_reference && value_kind <= kind::subconto_kind) ||
         value_kind == kind::composite_reference || value_kind == kind::account_chart;
}

bool is_reference_like(const V7Value& value) {
  return value.has_reference || is_reference_kind(value.kind);
}

V7Value make_undefined_v7_value() {
  V7Value value;
  value.kind = kind::undefined;
  return value;
}

V7Value set_empty_v7_value() {
  V7Value value;
  value.kind = kind::empty;
  value.presentation.resolved = true;
  return value;
}

SharedV7Value make_shared_v7_value(const V7Value& value) {
  return std::make_shared<const V7Value>(value);
}

void set_presentation_text(V7Value& value, const std::u16string& text) {
  value.presentation.primary = text;
  value.presentation.secondary = text;
  value.presentation.tertiary = text;
  value.presentation.resolved = true;
}

std::u16string v7value_text(const V7Value& value) {
  switch (value.kind) {
    case kind::date:
      return value.date;
    case kind::number:
      return value.number;
    case kind::boolean:
      return value.boolean ? u"1" : u"0";
    default:
      return value.text;
  }
}

}  // namespace pelmora77::value
