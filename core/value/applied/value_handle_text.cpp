// Handle texts of applied values in the run time.
#include "core/value/applied/value_handle_text.h"

#include <algorithm>

#include "core/value/applied/value_utf8.h"

namespace pelmora77::value {

namespace {

constexpr std::string_view identity_prefix = "pelmora77.reference.";

bool scope_is_shown(const Reference& reference) {
  return !reference.type_scope.empty() && reference.type_scope != reference.metadata;
}

// Compares the UTF-8 of `wide` with the start of `text` and drops the matched part.
bool consume_wide(std::string_view& text, std::u16string_view wide) {
  const size_t length = utf8_length(wide);
  if (text.size() < length || !wide_equals_utf8(wide, text.substr(0, length))) return false;
  text.remove_prefix(length);
  return true;
}

bool consume_ascii(std::string_view& text, std::string_view ascii) {
  if (text.substr(0, ascii.size()) != ascii) return false;
  text.remove_prefix(ascii.size());
  return true;
}

}  // namespace

const char* object_kind_type_name(int32_t value_kind) {
  switch (value_kind) {
    case kind::accounting_totals:
      return "БухгалтерскиеИтоги";
    case kind::value_list:
      return "value_list";
    case kind::value_table:
      return "value_table";
    case kind::query:
      return "query";
    case kind::table_document:
      return "table_document";
    case kind::external_component:
      return "external_component";
    case kind::accounting_operation:
      return "Операция";
    case kind::accounting_posting:
      return "Проводка";
    case kind::periodic_attribute:
      return "periodic_attribute";
    case kind::table_section:
      return "table_section";
    default:
      return nullptr;
  }
}

std::string reference_identity_text(const Reference& reference) {
  std::string text(reference_identity_length(reference), '\0');
  write_reference_identity(reference, text.data());
  return text;
}

size_t reference_identity_length(const Reference& reference) {
  size_t length = identity_prefix.size() + utf8_length(reference.object_kind) + 1 +
                  utf8_length(reference.metadata);
  if (scope_is_shown(reference)) length += 1 + utf8_length(reference.type_scope);
  return length;
}

char* write_reference_identity(const Reference& reference, char* out) {
  out = std::copy(identity_prefix.begin(), identity_prefix.end(), out);
  out = write_utf8(reference.object_kind, out);
  *out++ = '.';
  out = write_utf8(reference.metadata, out);
  if (!scope_is_shown(reference)) return out;
  *out++ = '.';
  return write_utf8(reference.type_scope, out);
}

bool reference_identity_text_equals(const Reference& reference, std::string_view text) {
  if (!consume_ascii(text, identity_prefix) || !consume_wide(text, reference.object_kind) ||
      !consume_ascii(text, ".") || !consume_wide(text, reference.metadata)) {
    return false;
  }
  if (scope_is_shown(reference) &&
      (!consume_ascii(text, ".") || !consume_wide(text, reference.type_scope))) {
    return false;
  }
  return text.empty();
}

std::u16string_view reference_key_text(const V7Value& value) {
  if (value.kind == kind::enumeration && !value.reference.logical.empty()) {
    return value.reference.logical;
  }
  return value.reference.storage;
}

}  // namespace pelmora77::value
