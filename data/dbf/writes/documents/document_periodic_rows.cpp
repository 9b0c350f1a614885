// The document's rows in 1SCONST (see the header).
#include "data/dbf/writes/documents/document_periodic_rows.h"

#include <stdexcept>

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/constants/constant_storage.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

[[noreturn]] void fail_periodic(const std::string& text) { throw std::runtime_error(text); }

bool white_space_only(const std::u16string& text) {
  for (const char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

// A value that writes no row: undefined and empty values, empty references, blank dates and
// texts.
bool writes_nothing(const value::V7Value& value) {
  switch (value.kind) {
    case value::kind::undefined:
    case value::kind::empty:
      return true;
    case value::kind::date:
      return white_space_only(value.date);
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      return white_space_only(value.text);
    default:
      return value::is_reference_like(value) && value.reference.empty;
  }
}

struct ResolvedAttribute {
  const application::MetadataParameter* attribute = nullptr;
  std::string id;  // base 36, right-aligned in 4
};

// The periodic attribute a movement names: an attribute of a catalog, by its metadata identity.
ResolvedAttribute resolve_attribute(const application::ApplicationModel& model,
                                    const field::LogicalFieldRef& field) {
  if (field.kind != field::form::attribute || field.name.empty()) {
    fail_periodic("periodic attribute metadata identity is invalid");
  }
  ResolvedAttribute resolved;
  for (const application::MetadataObject& object : model.objects) {
    if (!name_key_equals(object.kind, u"catalog")) continue;
    for (const application::MetadataParameter& attribute : object.attributes) {
      if (attribute.id == field.name) resolved.attribute = &attribute;
    }
    if (resolved.attribute != nullptr) break;
  }
  if (resolved.attribute == nullptr) fail_periodic("periodic attribute is absent from metadata");
  if (!resolved.attribute->periodic) fail_periodic("periodic attribute target is invalid");
  resolved.id = constant_storage_id(resolved.attribute->id);
  if (resolved.id.size() != 4) fail_periodic("periodic attribute metadata identity is invalid");
  return resolved;
}

[[noreturn]] void unsupported(const application::MetadataParameter& attribute,
                              const value::V7Value& value) {
  fail_periodic("periodic attribute storage type is unsupported: parameter=" +
                utf16_to_utf8(attribute.name) + ";kind=" + std::to_string(value.kind) +
                ";reference-kind=" + utf16_to_utf8(value.reference.object_kind));
}

std::vector<std::string> text_parts(const std::u16string& text, size_t width) {
  const std::string bytes = database::encode_dbf_text(utf16_to_utf8(text));
  std::vector<std::string> parts;
  for (size_t at = 0; at < bytes.size(); at += width) {
    parts.push_back(pad_constant_text(bytes.substr(at, width), width));
  }
  if (parts.empty()) parts.push_back(std::string(width, ' '));
  return parts;
}

// The VALUE parts of a movement's value, each exactly `width` bytes.
std::vector<std::string> value_parts(Image& constants,
                                     const application::MetadataParameter& attribute,
                                     const value::V7Value& value, size_t width,
                                     const std::u16string& base_directory) {
  const ConstantValueDefinition definition = constant_value_definition(attribute);
  switch (value.kind) {
    case value::kind::number: {
      const std::u16string& type = attribute.type_code;
      if (!type.empty() && type != u"N" && type != u"Число" && type != u"Number") {
        fail_periodic("periodic attribute numeric type conflicts with metadata");
      }
      return {pad_constant_text(encode_periodic_number(value, definition), width)};
    }
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      return text_parts(value.text, width);
    case value::kind::date:
      return {pad_constant_text(encode_periodic_date(value.date), width)};
    case value::kind::catalog_reference:
      if (!value.has_reference) unsupported(attribute, value);
      return {pad_constant_text(encode_periodic_catalog_value(constants, definition, false, value),
                                width)};
    case value::kind::enumeration: {
      if (!value.has_reference) unsupported(attribute, value);
      const std::string logical = utf16_to_utf8(value.reference.logical);
      const std::string id = decimal_to_base36_text(logical);
      if (logical.empty() || id.empty()) fail_periodic("periodic attribute value is not numeric");
      return {pad_constant_text(id, width)};
    }
    case value::kind::account_reference:
      if (!value.has_reference) unsupported(attribute, value);
      return {pad_constant_text(account_reference_text(base_directory, value), width)};
    default:
      unsupported(attribute, value);
  }
}

std::string number_text(Image& image, std::string_view column, uint64_t value) {
  const database::Field& field = image.schema.fields[image.field_index(column)];
  const std::string digits = std::to_string(value);
  if (digits.size() > field.length) fail_periodic("periodic attribute movement number overflows");
  return std::string(field.length - digits.size(), ' ') + digits;
}

}  // namespace

void write_document_periodic_rows(Image& constants, const std::string& identity,
                                  const std::u16string& date, const std::string& time,
                                  const std::vector<PeriodicMovement>& movements, bool remove_only,
                                  const application::ApplicationModel& model,
                                  const std::u16string& base_directory) {
  check_constant_storage_layout(constants);
  if (identity.size() != 9 || time.size() != 6) {
    fail_periodic("periodic attribute document identity is invalid");
  }
  const std::string document_date = encode_periodic_date(date);
  constants.mark_rows_deleted_by_docid(identity);
  if (remove_only) return;
  const size_t width = constants.schema.fields[constants.field_index("VALUE")].length;
  uint64_t action = 0;
  for (const PeriodicMovement& movement : movements) {
    const ResolvedAttribute resolved = resolve_attribute(model, movement.attribute);
    if (writes_nothing(movement.value)) continue;
    const std::optional<std::string> owner = parse_dbf_identity(movement.owner_identity);
    if (!owner || owner->size() != 9) {
      fail_periodic("periodic attribute object identity is not canonical");
    }
    const std::string row_date =
        movement.own_date.empty() ? document_date : encode_periodic_date(movement.own_date);
    const std::vector<std::string> parts =
        value_parts(constants, *resolved.attribute, movement.value, width, base_directory);
    ++action;
    for (size_t part = 0; part < parts.size(); ++part) {
      const uint32_t row = constants.append_row();
      constants.write_exact_width_field(row, "OBJID", *owner);
      constants.write_exact_width_field(row, "ID", resolved.id);
      constants.write_exact_width_field(row, "DATE", row_date);
      constants.write_exact_width_field(row, "PARTNO", number_text(constants, "PARTNO", part));
      constants.write_exact_width_field(row, "VALUE", parts[part]);
      constants.write_exact_width_field(row, "DOCID", identity);
      constants.write_exact_width_field(row, "TIME", time);
      constants.write_exact_width_field(row, "ACTNO", number_text(constants, "ACTNO", action));
      constants.write_exact_width_field(row, "LINENO",
                                        number_text(constants, "LINENO", movement.line_number));
      constants.write_exact_width_field(row, "TVALUE", "   ");
    }
  }
}

}  // namespace pelmora77::data
