// Field writers of catalog creates and saves. Both run the same route: persistability, the
// 1SBLOB binding, the logical field route, then the column by its name (system columns, the
// hierarchy, the folder flag, the code) or by its type (dates, numbers, character columns). A
// create differs where the element is new: the folder flag of a flat catalog, the identity, the
// code that the catalog writer may still assign, and the folder-flag writer.
#include "data/dbf/writes/catalogs/catalog_field_writes.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/text/text.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/numbers/integer_text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/storage_value_tests.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "data/dbf/writes/encoding/catalog_folder_flag.h"
#include "data/dbf/writes/encoding/reference_field_encoding.h"
#include "metadata/model/application_model.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

enum class CatalogWrite { save, create };

constexpr std::string_view kEmptyReference = "     0   ";
constexpr uint32_t kHierarchyWidth = 9;

std::string utf8(std::u16string_view text) { return module::utf16_to_utf8(text); }

std::string ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::u16string storage_text(const value::V7Value& value) {
  return utf8_to_utf16(value_storage_text(value));
}

bool is_text_kind(int32_t kind) {
  return kind == value::kind::scalar || kind == value::kind::string || kind == value::kind::text;
}

bool is_undefined_or_empty(const value::V7Value& value) {
  return value.kind == value::kind::undefined || value.kind == value::kind::empty;
}

const database::Field& column_field(const Image& image, const std::string& column) {
  return image.schema.fields[image.field_index(column)];
}

bool has_column(const Image& image, const std::string& column, char type, uint16_t width) {
  const int32_t index = find_dbf_field(image.schema.fields, utf8_to_utf16(column));
  if (index < 0) return false;
  const database::Field& field = image.schema.fields[static_cast<size_t>(index)];
  return field.type == type && field.length == width;
}

void fill_spaces(const CatalogFieldWriteContext& context, const std::string& column) {
  const database::Field& field = column_field(*context.image, column);
  context.image->write_exact_width_field(context.row, column, std::string(field.length, ' '));
}

void write_exact(const CatalogFieldWriteContext& context, const std::string& column,
                 const std::string& bytes) {
  context.image->write_exact_width_field(context.row, column, bytes);
}

// A change names one attribute or one standard field, and nothing else.
void require_persistable(const field::LogicalFieldRef& field) {
  const bool standard = field.kind == field::form::standard && field.name.empty() &&
                        field.presentation.empty() && field.number != 0;
  const bool attribute = field.kind == field::form::attribute && !field.name.empty() &&
                         field.number == 0 && field.presentation.empty();
  if (!standard && !attribute) throw std::runtime_error("catalog field is not persistable");
}

// A number written by a user: group separators (spaces, no-break spaces) dropped and a decimal
// comma read as a point.
std::u16string number_text(const std::u16string& text) {
  std::u16string result;
  for (char16_t c : trim_white_space(text)) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00a0') continue;
    result.push_back(c == u',' ? u'.' : c);
  }
  return result;
}

std::optional<value::Decimal> parse_number(const std::u16string& text) {
  const std::string bytes = utf8(text);
  value::Decimal number;
  if (bytes.empty() || !value::parse_decimal(bytes.data(), bytes.size(), number)) return {};
  return number;
}

// A flat catalog has no groups: its folder flag may only say "element".
bool is_element_flag(const value::V7Value& value) {
  if (value.kind == value::kind::boolean) return !value.boolean;
  if (value.kind != value::kind::number && !is_text_kind(value.kind)) return false;
  const std::optional<value::Decimal> number = parse_number(number_text(storage_text(value)));
  return number && value::decimal_compare(*number, value::Decimal{false, "2", 0}) == 0;
}

bool is_flat_catalog_folder_flag(const CatalogFieldWriteContext& context,
                                 const FieldChange& change) {
  return change.targets_standard_field(5) && context.catalog->level_count <= 1 &&
         find_dbf_field(context.image->schema.fields, u"ISFOLDER") < 0;
}

void skip_field(const CatalogFieldWriteContext& context, const FieldChange& change,
                const std::u16string& reason) {
  if (context.skipped != nullptr) context.skipped->push_back({change.field, reason});
}

// The column of the change's route, or nothing when the change is skipped for want of one.
std::optional<std::string> route_column(const CatalogFieldWriteContext& context,
                                        const FieldChange& change) {
  LogicalFieldRoute route;
  std::u16string error;
  const bool resolved = resolve_logical_field_route(context.image->schema.fields, change.field, 0,
                                                    context.catalog->id, context.encoding.model,
                                                    context.bindings, &route, &error);
  if (resolved && !route.outside_row && !route.column.empty() &&
      find_dbf_field(context.image->schema.fields, route.column) >= 0) {
    return ascii(route.column);
  }
  const bool attribute = change.field.kind == field::form::attribute;
  if ((attribute && (error == u"dd-field-unconfirmed" || error == u"logical-field-unresolved")) ||
      change.targets_standard_field(1) || change.targets_standard_field(2)) {
    skip_field(context, change, error);
    return {};
  }
  throw std::runtime_error("catalog field has no confirmed storage binding: " + utf8(error) +
                           ";metadata=" + utf8(change.field.name) + ";system=" +
                           std::to_string(change.field.number) + ";physical=" + utf8(route.column));
}

void write_folder_flag_on_save(const CatalogFieldWriteContext& context, const std::string& column,
                               const value::V7Value& value) {
  if (value.kind == value::kind::boolean) {
    context.image->write_field_text(context.row, column, value.boolean ? u"1" : u"2");
    return;
  }
  if (is_undefined_or_empty(value)) return;
  const std::u16string text = storage_text(value);
  if (text.empty()) return;
  context.image->write_field_text(context.row, column, text);
}

void write_code_on_save(const CatalogFieldWriteContext& context, const std::string& column,
                        const value::V7Value& value) {
  const std::vector<uint8_t> stored = context.image->field_bytes(context.row, column, false);
  const std::u16string current = trim_white_space(
      text::decode_cp1251(reinterpret_cast<const char*>(stored.data()),
                          reinterpret_cast<const char*>(stored.data() + stored.size())));
  if (trim_white_space(storage_text(value)) == current) return;
  const database::Field& field = column_field(*context.image, column);
  write_exact(context, column, catalog_code_storage_text(value, field.length));
}

void write_code_on_create(const CatalogFieldWriteContext& context, const std::string& column,
                          const value::V7Value& value) {
  // The catalog writer assigns the code of a new element that comes without one.
  if (is_undefined_or_empty(value) || (is_text_kind(value.kind) && value.text.empty())) return;
  const database::Field& field = column_field(*context.image, column);
  write_exact(context, column, catalog_code_storage_text(value, field.length));
}

void write_date_column(const CatalogFieldWriteContext& context, const std::string& column,
                       const value::V7Value& value) {
  const std::string text = utf8(trim_white_space(storage_text(value)));
  if (is_blank_storage_value(value) || text.empty()) {
    fill_spaces(context, column);
    return;
  }
  value::V7Date date;
  if (!value::parse_date_text(text.data(), text.size(), date, 1950)) {
    throw std::runtime_error(column + ": date must be YYYY-MM-DD" +
                             describe_catalog_field_value(column, value));
  }
  const std::string formatted = value::format_date_time(date).substr(0, 10);
  context.image->write_field_text(context.row, column, utf8_to_utf16(formatted));
}

void write_numeric_column(const CatalogFieldWriteContext& context, const std::string& column,
                          const value::V7Value& value) {
  const std::u16string text =
      number_text(value.kind == value::kind::number ? value.number : storage_text(value));
  if (text.empty()) {
    fill_spaces(context, column);
    return;
  }
  const std::optional<value::Decimal> number = parse_number(text);
  if (!number) throw std::runtime_error(column + ": invalid numeric value: " + utf8(text));
  context.image->write_field_text(context.row, column,
                                  utf8_to_utf16(value::format_decimal(*number)));
}

// The metadata identifier of a reference: its decimal identity, or the identity of the object
// of that kind whose name it carries.
std::optional<uint64_t> reference_metadata_id(const CatalogFieldWriteContext& context,
                                              const value::Reference& reference) {
  const std::optional<int64_t> number = value::parse_int64_exact(reference.metadata);
  if (number && *number >= 0) return static_cast<uint64_t>(*number);
  if (context.encoding.model == nullptr) return {};
  const application::MetadataObject* object =
      context.encoding.model->find_object_by_name(reference.object_kind, reference.metadata);
  if (object == nullptr) return {};
  const std::optional<int64_t> id = value::parse_int64_exact(object->id);
  if (!id || *id < 0) return {};
  return static_cast<uint64_t>(*id);
}

const DataDictionaryMap& dictionary_map(const CatalogFieldWriteContext& context) {
  static const DataDictionaryMap kNoTables;
  return context.encoding.dictionary != nullptr ? *context.encoding.dictionary : kNoTables;
}

void write_object_reference(const CatalogFieldWriteContext& context, const std::string& column,
                            size_t width, const value::V7Value& value) {
  if (!value.holds_well_formed_reference()) {
    throw std::runtime_error("reference field requires a typed reference: " + column);
  }
  if (value.reference.empty) {
    write_exact(context, column, empty_reference_storage_text(value.reference, width));
    return;
  }
  std::string text = canonical_dbf_identity(dictionary_map(context), value, 9);
  if (width == 13) {
    const std::optional<uint64_t> kind = reference_metadata_id(context, value.reference);
    if (!kind) throw std::runtime_error("reference field requires a typed reference: " + column);
    text = base36_field_text(*kind, 4) + text;
  }
  write_exact(context, column, text);
}

// The decimal identity of the enumeration value the reference names: its logical identity when
// that is already decimal, else the value of that name in the model's enumeration.
std::optional<uint64_t> enumeration_value_id(const CatalogFieldWriteContext& context,
                                             const value::Reference& reference) {
  std::optional<int64_t> id = value::parse_int64_exact(reference.logical);
  if (!id && context.encoding.model != nullptr) {
    const application::EnumerationDefinition* enumeration =
        context.encoding.model->find_enumeration(reference.metadata);
    const application::EnumerationValue* found =
        enumeration != nullptr
            ? application::find_enumeration_value(*enumeration, reference.logical)
            : nullptr;
    if (found != nullptr) id = value::parse_int64_exact(found->id);
  }
  if (!id || *id < 0) return {};
  return static_cast<uint64_t>(*id);
}

void write_enumeration(const CatalogFieldWriteContext& context, const std::string& column,
                       const value::V7Value& value) {
  if (!value.holds_well_formed_reference()) {
    throw std::runtime_error("enumeration field requires a typed value: " + column);
  }
  if (value.reference.empty) {
    write_exact(context, column, std::string(9, ' '));
    return;
  }
  const std::optional<uint64_t> id = value.reference.logical.empty()
                                         ? std::nullopt
                                         : enumeration_value_id(context, value.reference);
  if (!id) throw std::runtime_error("enumeration field logical value is missing: " + column);
  write_exact(context, column, base36_field_text(*id, 6) + "   ");
}

bool is_reference_typed(const BindingEntry& binding, size_t width) {
  return is_account_binding(binding) || !binding.type_detail_1.empty() ||
         is_catalog_reference_type(binding, width) || is_document_reference_type(binding, width) ||
         is_any_reference_type(binding, width);
}

bool is_universal_column(const Image& image, const std::string& column,
                         const database::Field& field) {
  return field.type == 'C' && field.length == 23 && has_column(image, "T" + column, 'C', 3);
}

void write_character_column(const CatalogFieldWriteContext& context, const FieldChange& change,
                            const std::string& column, const database::Field& field) {
  const value::V7Value& value = change.value;
  if (is_universal_column(*context.image, column, field)) {
    // A zero or a "false" keeps its type in a universal column: only a value without content is
    // stored blank.
    if (is_blank_value(value)) {
      write_exact(context, column, std::string(23, ' '));
      write_exact(context, "T" + column, "   ");
      return;
    }
    write_exact(context, column, encode_universal_field(value, context.encoding));
    // The tag tells a document from every other kind, as the document writer's does.
    write_exact(context, "T" + column,
                value.kind == value::kind::document_reference ? "0  " : "1  ");
    return;
  }
  const BindingEntry* binding =
      change.field.kind == field::form::attribute && context.bindings != nullptr
          ? context.bindings->find(0, context.catalog->id, change.field)
          : nullptr;
  if (binding != nullptr && is_reference_typed(*binding, field.length)) {
    write_exact(context, column,
                encode_reference_field(value, *binding, context.encoding, field.length));
    return;
  }
  const bool character = field.type == 'C';
  if ((value.kind == value::kind::catalog_reference ||
       value.kind == value::kind::document_reference) &&
      character && (field.length == 9 || field.length == 13)) {
    write_object_reference(context, column, field.length, value);
    return;
  }
  if (value.kind == value::kind::enumeration && character && field.length == 9) {
    write_enumeration(context, column, value);
    return;
  }
  switch (value.kind) {
    case value::kind::number: {
      std::u16string text = trim_white_space(value.number);
      for (char16_t& c : text) {
        if (c == u',') c = u'.';
      }
      if (text.empty()) return fill_spaces(context, column);
      return context.image->write_field_text(context.row, column, text);
    }
    case value::kind::date:
      if (value.date.empty()) return fill_spaces(context, column);
      return context.image->write_field_text(context.row, column, value.date.substr(0, 10));
    case value::kind::boolean:
      return context.image->write_field_text(context.row, column, value.boolean ? u"1" : u"0");
    case value::kind::undefined:
    case value::kind::empty:
      return fill_spaces(context, column);
    default:
      break;
  }
  if (value::is_reference_kind(value.kind)) {
    throw std::runtime_error("reference field has no storage encoder: " + column);
  }
  context.image->write_field_text(context.row, column, storage_text(value));
}

void write_catalog_field(const CatalogFieldWriteContext& context, const FieldChange& change,
                         CatalogWrite mode) {
  require_persistable(change.field);
  if (mode == CatalogWrite::create && is_flat_catalog_folder_flag(context, change)) {
    if (!is_element_flag(change.value)) {
      throw std::runtime_error("flat catalog does not support groups");
    }
    return;
  }
  if (change.field.kind == field::form::attribute && context.bindings != nullptr) {
    const BindingEntry* binding = context.bindings->find(0, context.catalog->id, change.field);
    if (binding != nullptr && binding->storage_kind == storage_kind::outside_row) {
      if (!binding->confirmed) throw std::runtime_error("catalog BLOB binding is unconfirmed");
      if (context.blob_images == nullptr) {
        throw std::runtime_error("catalog BLOB writer is not available");
      }
      write_catalog_blob_field(*context.blob_images, context.storage_identity, change);
      return;
    }
  }
  const std::optional<std::string> found = route_column(context, change);
  if (!found) return;
  const std::string& column = *found;
  if (column == "ID" && mode == CatalogWrite::create) {
    throw std::runtime_error("catalog identity is storage managed");
  }
  if (column == "ID" || column == "ISMARK" || column == "VERSTAMP") {
    // The catalog writer keeps the deletion mark and the version stamp of a new element itself.
    if (mode == CatalogWrite::create) return;
    throw std::runtime_error("catalog system storage field is not updated by this operation: " +
                             column);
  }
  if (change.targets_standard_field(3) || change.targets_standard_field(4)) {
    write_catalog_hierarchy_field(context, column, change.value);
    return;
  }
  if (column == "ISFOLDER") {
    if (mode == CatalogWrite::create) {
      write_catalog_folder_flag(*context.image, context.row, column, change.value);
    } else {
      write_folder_flag_on_save(context, column, change.value);
    }
    return;
  }
  if (column == "CODE") {
    if (mode == CatalogWrite::create) {
      write_code_on_create(context, column, change.value);
    } else {
      write_code_on_save(context, column, change.value);
    }
    return;
  }
  const database::Field& field = column_field(*context.image, column);
  if (field.type == 'D') return write_date_column(context, column, change.value);
  if (field.type == 'N' || field.type == 'F') {
    return write_numeric_column(context, column, change.value);
  }
  write_character_column(context, change, column, field);
}

}  // namespace

void write_catalog_field_on_save(const CatalogFieldWriteContext& context,
                                 const FieldChange& change) {
  write_catalog_field(context, change, CatalogWrite::save);
}

void write_catalog_field_on_create(const CatalogFieldWriteContext& context,
                                   const FieldChange& change) {
  write_catalog_field(context, change, CatalogWrite::create);
}

void write_catalog_hierarchy_field(const CatalogFieldWriteContext& context,
                                   const std::string& column, const value::V7Value& value) {
  const database::Field& field = column_field(*context.image, column);
  if (field.length != kHierarchyWidth) {
    throw std::runtime_error("catalog hierarchy reference width is unsupported" +
                             describe_catalog_field_value(column, value));
  }
  const bool text_or_number = is_text_kind(value.kind) || value.kind == value::kind::number;
  const std::u16string text = trim_white_space(storage_text(value));
  if (is_undefined_or_empty(value) || (value.has_reference && value.reference.empty) ||
      (text_or_number && (text.empty() || text == u"0"))) {
    write_exact(context, column, std::string(kEmptyReference));
    return;
  }
  if (value::is_reference_kind(value.kind)) {
    write_exact(context, column,
                canonical_dbf_identity(dictionary_map(context), value, field.length));
    return;
  }
  if (is_text_kind(value.kind)) {
    const std::optional<std::string> identity = parse_dbf_identity(value.text);
    if (identity && identity->size() == field.length) {
      write_exact(context, column, *identity);
      return;
    }
    const bool key_text =
        value.text.size() == kHierarchyWidth &&
        std::all_of(value.text.begin(), value.text.end(), [](char16_t c) { return c < 0x80; });
    if (key_text && context.image->find_first_row("ID", ascii(value.text))) {
      write_exact(context, column, ascii(value.text));
      return;
    }
  }
  throw std::runtime_error("catalog hierarchy needs a typed reference or canonical storage key" +
                           describe_catalog_field_value(column, value));
}

std::string describe_catalog_field_value(const std::string& column, const value::V7Value& value) {
  return ";physical=" + column + ";kind=" + std::to_string(value.kind) +
         ";text=" + value_storage_text(value);
}

std::string catalog_code_storage_text(const value::V7Value& value, size_t width) {
  const std::u16string code = trim_white_space(storage_text(value));
  if (code.empty()) throw std::runtime_error("catalog code is empty");
  // Codes are texts of the table's code page like every other column, Cyrillic letters included.
  const std::optional<std::string> bytes = text::encode_cp1251_strict(code);
  if (!bytes) {
    throw std::runtime_error("catalog code has a character outside Windows-1251" +
                             describe_catalog_field_value("CODE", value));
  }
  return check_field_width(*bytes, width);
}

}  // namespace pelmora77::data
