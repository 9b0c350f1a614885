// One projection procedure, two sinks (see the header).
#include "core/value/bridge/value_projection.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "core/profiling/phase_scope.h"
#include "core/text/text.h"
#include "core/value/applied/value_handle_text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/applied/value_utf8.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/numbers/integer_text.h"

namespace pelmora77::value {

namespace {

// The scalar form a projection emits. Texts stay views into the source until a sink needs them.
struct Emission {
  int32_t kind = module::runtime_kind::none;
  int64_t integer = 0;
  bool boolean = false;
  std::u16string_view text;
  const char* context_word = nullptr;            // a fixed context ...
  const Reference* context_reference = nullptr;  // ... or a reference's identity text
};

bool has_no_scalar_texts(const V7Value& v) {
  return v.text.empty() && v.number.empty() && v.date.empty();
}

// Runs `parse` over the ASCII form of `text`; false when a unit is not ASCII. Short texts (all
// dates and common numbers) are narrowed on the stack: the check runs on every restore.
template <class Parse>
bool parse_ascii(const std::u16string& text, Parse parse) {
  char buffer[64];
  if (text.size() > sizeof(buffer)) {
    std::string ascii;
    return wide_to_ascii(text, ascii) && parse(ascii.data(), ascii.size());
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return false;
    buffer[i] = static_cast<char>(text[i]);
  }
  return parse(buffer, text.size());
}

bool date_text_is_valid(const std::u16string& date) {
  return parse_ascii(date, [](const char* bytes, size_t length) {
    V7Date parsed;
    return parse_date_time(bytes, length, parsed);
  });
}

bool number_text_is_valid(const std::u16string& number) {
  return parse_ascii(number, [](const char* bytes, size_t length) {
    Decimal parsed;
    return parse_decimal(bytes, length, parsed);
  });
}

// A whole 64-bit integer number becomes run-time kind 1; every other text stays a text.
void emit_text(const V7Value& v, std::u16string_view text, Emission& out) {
  if (v.kind == kind::number) {
    if (std::optional<int64_t> integer = parse_int64_exact(text)) {
      out.kind = module::runtime_kind::integer;
      out.integer = *integer;
      return;
    }
  }
  out.kind = module::runtime_kind::text;
  out.text = text;
}

void emit_handle(std::u16string_view text, Emission& out) {
  out.kind = module::runtime_kind::object;
  out.text = text;
}

// Row handlers of the projection table: nullptr on success, else the row's failure code.
using Row = const char* (*)(const V7Value&, Emission&);

const char* project_empty(const V7Value& v, Emission& out) {
  if (v.has_reference || !has_no_scalar_texts(v) || v.boolean || !v.object_identity.empty()) {
    return "runtime-value-empty-payload-invalid";
  }
  out.kind = module::runtime_kind::none;
  return nullptr;
}

const char* project_scalar(const V7Value& v, Emission& out) {
  if (v.has_reference || !v.number.empty() || !v.date.empty() || v.boolean ||
      !v.object_identity.empty()) {
    return "runtime-value-scalar-payload-invalid";
  }
  emit_text(v, v.text, out);
  return nullptr;
}

const char* project_date(const V7Value& v, Emission& out) {
  if (v.has_reference || !v.text.empty() || !v.number.empty() || v.boolean ||
      !v.object_identity.empty() || (!v.date.empty() && !date_text_is_valid(v.date))) {
    return "runtime-value-date-invalid";
  }
  emit_text(v, v.date, out);
  return nullptr;
}

const char* project_number(const V7Value& v, Emission& out) {
  if (v.has_reference || v.number.empty() || !v.text.empty() || !v.date.empty() || v.boolean ||
      !v.object_identity.empty() || !number_text_is_valid(v.number)) {
    return "runtime-value-number-invalid";
  }
  emit_text(v, v.number, out);
  return nullptr;
}

const char* project_boolean(const V7Value& v, Emission& out) {
  if (v.has_reference || !has_no_scalar_texts(v) || !v.object_identity.empty()) {
    return "runtime-value-boolean-payload-invalid";
  }
  out.kind = module::runtime_kind::boolean;
  out.boolean = v.boolean;
  return nullptr;
}

const char* project_reference(const V7Value& v, Emission& out) {
  if (!v.has_reference || !reference_is_well_formed(v.kind, v.reference)) {
    return "runtime-value-reference-invalid";
  }
  if (!has_no_scalar_texts(v) || v.boolean || !v.object_identity.empty()) {
    return "runtime-value-reference-payload-invalid";
  }
  emit_handle(reference_key_text(v), out);
  out.context_reference = &v.reference;
  return nullptr;
}

const char* project_applied_object(const V7Value& v, Emission& out) {
  if (!v.holds_well_formed_reference() || v.reference.empty || v.object_identity.empty() ||
      !has_no_scalar_texts(v) || v.boolean) {
    return "runtime-value-object-identity-invalid";
  }
  emit_handle(v.object_identity, out);
  out.context_reference = &v.reference;
  return nullptr;
}

bool is_valid_process_object(const V7Value& v) {
  return !v.has_reference && !v.object_identity.empty() && has_no_scalar_texts(v) && !v.boolean;
}

const char* project_process_object(const V7Value& v, Emission& out) {
  if (!is_valid_process_object(v)) return "runtime-value-process-object-invalid";
  emit_handle(v.object_identity, out);
  out.context_word = object_kind_type_name(v.kind);
  return nullptr;
}

const char* project_periodic_attribute(const V7Value& v, Emission& out) {
  if (!is_valid_process_object(v)) return "runtime-value-periodic-attribute-invalid";
  emit_handle(v.object_identity, out);
  out.context_word = object_kind_type_name(v.kind);
  return nullptr;
}

// Kind 19 is either a plain text or a handle of a live text object, never both.
const char* project_text(const V7Value& v, Emission& out) {
  if (v.has_reference || !v.number.empty() || !v.date.empty() || v.boolean) {
    return "runtime-value-text-payload-invalid";
  }
  if (v.object_identity.empty()) {
    emit_text(v, v.text, out);
    return nullptr;
  }
  if (!v.text.empty()) return "runtime-value-text-object-payload-invalid";
  emit_handle(v.object_identity, out);
  out.context_word = "text";
  return nullptr;
}

constexpr Row rows[kind::last + 1] = {
    nullptr,                     // 0: no kind
    project_empty,               // 1 undefined
    project_empty,               // 2 empty
    project_scalar,              // 3 scalar
    project_scalar,              // 4 string
    project_date,                // 5 date
    project_number,              // 6 number
    project_boolean,             // 7 boolean
    project_reference,           // 8 catalog_reference
    project_applied_object,      // 9 catalog_object
    project_reference,           // 10 document_reference
    project_applied_object,      // 11 document_object
    project_reference,           // 12 enumeration
    project_reference,           // 13 account_reference
    project_reference,           // 14 subconto_kind
    project_process_object,      // 15 accounting_totals
    project_process_object,      // 16 value_list
    project_process_object,      // 17 value_table
    project_process_object,      // 18 query
    project_text,                // 19 text
    project_process_object,      // 20 table_document
    project_process_object,      // 21 external_component
    project_reference,           // 22 composite_reference
    project_process_object,      // 23 accounting_operation
    project_process_object,      // 24 accounting_posting
    project_periodic_attribute,  // 25 periodic_attribute
    project_process_object,      // 26 table_section
    project_reference,           // 27 account_chart
};

std::string unexpected_reference_code(const V7Value& v) {
  std::string code = "runtime-value-reference-payload-unexpected;kind=";
  code.append(format_int64(v.kind));
  code.append(";object-kind=").append(wide_to_utf8(v.reference.object_kind));
  code.append(";metadata=").append(wide_to_utf8(v.reference.metadata));
  code.append(";storage=").append(wide_to_utf8(v.reference.storage));
  code.append(";logical=").append(wide_to_utf8(v.reference.logical));
  return code;
}

void set_error(std::string* error, std::string code) {
  if (error) *error = std::move(code);
}

size_t context_length(const Emission& e) {
  if (e.context_reference) return reference_identity_length(*e.context_reference);
  return e.context_word ? std::strlen(e.context_word) : 0;
}

char* write_context(const Emission& e, char* out) {
  if (e.context_reference) return write_reference_identity(*e.context_reference, out);
  if (e.context_word == nullptr) return out;
  const size_t length = std::strlen(e.context_word);
  std::memcpy(out, e.context_word, length);
  return out + length;
}

bool context_equals(const Emission& e, std::string_view context) {
  if (e.context_reference) return reference_identity_text_equals(*e.context_reference, context);
  return context == (e.context_word ? std::string_view(e.context_word) : std::string_view());
}

// The texts are encoded once, straight into the run-time value.
module::RuntimeValue written(const Emission& e, int32_t value_kind) {
  switch (e.kind) {
    case module::runtime_kind::integer: {
      module::RuntimeValue value = module::RuntimeValue::from_integer(e.integer);
      value.set_value_kind(value_kind);
      return value;
    }
    case module::runtime_kind::boolean: {
      module::RuntimeValue value = module::RuntimeValue::from_boolean(e.boolean);
      value.set_value_kind(value_kind);
      return value;
    }
    case module::runtime_kind::text:
      return module::RuntimeValue::written_text(
          value_kind, utf8_length(e.text), [&e](char* text, char*) { write_utf8(e.text, text); });
    case module::runtime_kind::object:
      return module::RuntimeValue::written_handle(
          value_kind, utf8_length(e.text), context_length(e), [&e](char* text, char* context) {
            write_utf8(e.text, text);
            write_context(e, context);
          });
    default: {
      module::RuntimeValue value;
      value.set_value_kind(value_kind);
      return value;
    }
  }
}

void write(const Emission& e, const V7Value& source, ProjectionTarget& sink) {
  sink.target = written(e, source.kind);
}

// A handle of a process-object kind is accepted with any context word as long as the
// projection's context is that kind's type name.
bool check(const Emission& e, ProjectionCheck& sink) {
  const module::RuntimeValue& r = sink.checked;
  if (e.kind != r.kind() || r.value_kind() != sink.source_kind || e.integer != r.integer() ||
      e.boolean != r.boolean() || !wide_equals_utf8(e.text, r.text())) {
    return false;
  }
  if (context_equals(e, r.context())) return true;
  if (r.kind() != module::runtime_kind::object) return false;
  const char* type_name = object_kind_type_name(r.value_kind());
  return type_name != nullptr && context_equals(e, type_name);
}

// Computes the emission of `v`; false with the failure code in `error`.
bool compute_emission(const V7Value& v, Emission& emission, std::string* error) {
  if (!v.has_reference && !v.reference.is_default()) {
    set_error(error, unexpected_reference_code(v));
    return false;
  }
  if (v.kind <= 0 || v.kind > kind::last) {
    set_error(error, "runtime-value-kind-unsupported");
    return false;
  }
  if (const char* failure = rows[v.kind](v, emission)) {
    set_error(error, failure);
    return false;
  }
  if (error) error->clear();
  return true;
}

}  // namespace

bool project_v7_value(const V7Value& value, ProjectionTarget sink, std::string* error) {
  profiling::PhaseScope phase("value.bridge.project");
  Emission emission;
  if (!compute_emission(value, emission, error)) return false;
  write(emission, value, sink);
  return true;
}

bool verify_v7_projection(const V7Value& value, ProjectionCheck sink, std::string* error) {
  profiling::PhaseScope phase("value.bridge.project");
  Emission emission;
  if (!compute_emission(value, emission, error)) return false;
  sink.matched = check(emission, sink);
  return true;
}

}  // namespace pelmora77::value
