// Reference columns and universal columns of catalog and document tables. The column class
// comes from the binding alone; the value must then have the matching form, so that a value of
// the wrong type fails here instead of leaving bytes that read back as another object.
#include "data/dbf/writes/encoding/reference_field_encoding.h"

#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/data_dictionary_map.h"

namespace pelmora77::data {

namespace {

constexpr const char* kEmptyIdentity = "     0   ";
constexpr const char* kEmptyTypedReference = "   0     0   ";
constexpr size_t kUniversalWidth = 23;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string utf8(const std::u16string& text) { return module::utf16_to_utf8(text); }
std::string ascii(const std::u16string& text) { return text::ascii_from_wide(text); }
const char* flag(bool value) { return value ? "1" : "0"; }

bool is_undefined_or_empty(const value::V7Value& value) {
  return value.kind == value::kind::undefined || value.kind == value::kind::empty;
}

// Blank texts and the text "U" (how an undefined value travels as text) count as no value.
bool is_empty_for_column(const value::V7Value& value) {
  if (is_undefined_or_empty(value)) return true;
  if (value.kind != value::kind::scalar && value.kind != value::kind::string &&
      value.kind != value::kind::text) {
    return false;
  }
  const std::u16string trimmed = trim_white_space(value.text);
  return trimmed.empty() || trimmed == u"U";
}

std::string kind_identity(const std::u16string& metadata) {
  return base36_field_text(standard_stoull(metadata), 4);
}

// The stored bytes of the referenced object: carried by the reference in "dbf-id:" form, else
// read from the object's table.
std::string object_identity(const value::V7Value& value, const FieldEncodingContext& context,
                            size_t width) {
  const std::optional<std::string> bytes = parse_dbf_identity(value.reference.storage);
  if (bytes && bytes->size() == width) return *bytes;
  static const DataDictionaryMap no_tables;
  return canonical_dbf_identity(context.dictionary ? *context.dictionary : no_tables, value, width);
}

std::string enumeration_identity(const std::u16string& decimal) {
  return base36_field_text(standard_stoull(decimal), 6) + "   ";
}

std::string binding_keys(const BindingEntry& binding, bool as_ascii) {
  const auto text = [&](const std::u16string& t) { return as_ascii ? ascii(t) : utf8(t); };
  return ";declared=" + text(binding.type_text) + ";reference-kind=" + text(binding.type_detail_1) +
         ";reference-id=" + text(binding.type_detail_2);
}

std::string generic_catalog(const value::V7Value& value, const FieldEncodingContext& context) {
  if (is_undefined_or_empty(value)) return kEmptyIdentity;
  const char* refused = "generic catalog C9 requires a typed catalog reference";
  if (value.kind != value::kind::catalog_reference || !value.holds_well_formed_reference()) {
    fail(refused);
  }
  if (value.reference.empty) return kEmptyIdentity;
  if (value.reference.metadata == u"*") fail(refused);
  return object_identity(value, context, 9);
}

std::string generic_document(const value::V7Value& value, const FieldEncodingContext& context,
                             size_t width) {
  const std::string empty_form = width == 13 ? kEmptyTypedReference : kEmptyIdentity;
  if (is_undefined_or_empty(value)) return empty_form;
  if (!value.holds_well_formed_reference()) {
    fail("generic document field requires a typed document value");
  }
  const value::Reference& reference = value.reference;
  if (value.kind == value::kind::composite_reference && reference.object_kind == u"composite") {
    if (reference.empty) return empty_form;
    const std::optional<std::string> bytes = parse_dbf_identity(reference.storage);
    if (!bytes || bytes->size() != width) {
      fail("generic document provider identity width mismatch");
    }
    return *bytes;
  }
  const char* refused = "generic document field requires a typed document reference";
  if (value.kind != value::kind::document_reference) fail(refused);
  if (!reference.empty && reference.metadata == u"*") fail(refused);
  const std::string identity =
      reference.empty ? kEmptyIdentity : object_identity(value, context, 9);
  if (width == 9) return identity;
  if (reference.metadata == u"*") return kEmptyTypedReference;
  return kind_identity(reference.metadata) + identity;
}

std::string account_column(const value::V7Value& value, const BindingEntry& binding,
                           const FieldEncodingContext& context, size_t width) {
  if (is_empty_for_column(value)) return std::string(width, ' ');
  if (value.kind == value::kind::account_reference && value.holds_well_formed_reference()) {
    return encode_account_reference_field(context, value, width);
  }
  fail("account field requires a typed account reference;kind=" + std::to_string(value.kind) +
       ";ref=" + flag(value.has_reference) + ";meta=" + ascii(value.reference.metadata) +
       ";storage=" + ascii(value.reference.storage) + ";logical=" + ascii(binding.name) +
       binding_keys(binding, true));
}

const application::EnumerationDefinition* find_enumeration(
    const application::ApplicationModel* model, const std::u16string& identifier) {
  if (model == nullptr) return nullptr;
  for (const application::EnumerationDefinition& enumeration : model->enumerations) {
    if (enumeration.id == identifier) return &enumeration;
  }
  return model->find_enumeration(identifier);
}

// A value given by its text (the name of an enumeration value, as a form or a typed text
// hands it over) in a column of an enumeration.
std::string selected_value(const value::V7Value& value, const BindingEntry& binding,
                           const FieldEncodingContext& context) {
  const std::u16string text = value::v7value_text(value);
  if (name_key_equals(binding.type_detail_1, u"enumeration")) {
    if (const auto* enumeration = find_enumeration(context.model, binding.type_detail_2)) {
      for (const application::EnumerationValue& entry : enumeration->values) {
        if (entry.name == text || entry.presentation == text ||
            (!entry.synonym.empty() && entry.synonym == text)) {
          return enumeration_identity(entry.id);
        }
      }
    }
  }
  fail("reference field needs a selected value;kind=" + std::to_string(value.kind) +
       ";ref=" + flag(value.has_reference) + ";scalar=" + utf8(text) +
       ";meta=" + utf8(value.reference.metadata) + ";storage=" + utf8(value.reference.storage) +
       binding_keys(binding, false));
}

bool is_object_reference(const value::V7Value& value) {
  return value.kind == value::kind::catalog_reference ||
         value.kind == value::kind::document_reference;
}

std::string other_column(const value::V7Value& value, const BindingEntry& binding,
                         const FieldEncodingContext& context, size_t width, bool typed) {
  if (width != 9 && !typed) fail("dynamic reference storage not implemented");
  if (is_empty_for_column(value)) return typed ? std::string(13, ' ') : kEmptyIdentity;
  if (!value::is_reference_like(value)) return selected_value(value, binding, context);
  const char* untyped = "generic reference field needs a typed reference value";
  const value::Reference& reference = value.reference;
  if (!value.holds_well_formed_reference()) fail(untyped);
  if (reference.empty) {
    if (!typed) return kEmptyIdentity;
    if (!is_object_reference(value)) fail(untyped);
    if (reference.metadata == u"*") return kEmptyTypedReference;
    return kind_identity(reference.metadata) + kEmptyIdentity;
  }
  if (!binding.type_detail_2.empty() && reference.metadata != binding.type_detail_2) {
    fail("reference metadata does not match field");
  }
  if (typed) {
    if (!is_object_reference(value)) fail(untyped);
    return kind_identity(reference.metadata) + object_identity(value, context, 9);
  }
  if (value.kind == value::kind::enumeration && !reference.logical.empty()) {
    return enumeration_identity(reference.logical);
  }
  return object_identity(value, context, width);
}

}  // namespace

std::string encode_reference_field(const value::V7Value& value, const BindingEntry& binding,
                                   const FieldEncodingContext& context, size_t width) {
  if (is_catalog_reference_type(binding, width)) return generic_catalog(value, context);
  if (is_document_reference_type(binding, width)) return generic_document(value, context, width);
  if (is_enumeration_type(binding) && value::is_reference_like(value) &&
      value.kind != value::kind::enumeration) {
    fail("generic enumeration field requires a typed enumeration value");
  }
  if (is_account_type(binding.type_text)) return account_column(value, binding, context, width);
  return other_column(value, binding, context, width, is_any_reference_type(binding, width));
}

std::string encode_universal_field(const value::V7Value& value,
                                   const FieldEncodingContext& context) {
  std::string text;
  switch (value.kind) {
    case value::kind::catalog_reference:
    case value::kind::document_reference: {
      if (!value.holds_well_formed_reference()) fail("universal field requires a typed reference");
      const value::Reference& reference = value.reference;
      const bool open_kind = reference.metadata == u"*";
      if (open_kind && !reference.empty) {
        fail("non-empty universal reference requires concrete metadata");
      }
      text = value.kind == value::kind::catalog_reference ? "B1" : "O1";
      text += open_kind ? std::string("   0") : kind_identity(reference.metadata);
      text += reference.empty ? std::string(kEmptyIdentity) : object_identity(value, context, 9);
      break;
    }
    case value::kind::number:
      text = "N" + ascii(value.number);
      break;
    case value::kind::date: {
      // "YYYY-MM-DD ..." gives YYYYMMDD.
      const std::string date = ascii(value.date);
      const std::string digits =
          date.size() >= 10 ? date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) : "";
      // A date without its eight digits would be stored as a value that reads back as none.
      if (digits.size() != 8 || digits.find_first_not_of("0123456789") != std::string::npos) {
        fail("universal field date is invalid");
      }
      text = "D" + digits;
      break;
    }
    case value::kind::boolean:
      text = value.boolean ? "N1" : "N0";
      break;
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      text = "S" + utf8_to_windows1251(utf8(value.text));
      break;
    default:
      fail("universal field storage type not implemented;kind=" + std::to_string(value.kind));
  }
  if (text.size() > kUniversalWidth) fail("universal field value does not fit C23 storage");
  text.resize(kUniversalWidth, ' ');
  return text;
}

}  // namespace pelmora77::data
