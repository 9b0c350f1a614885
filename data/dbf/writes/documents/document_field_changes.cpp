// Attribute changes of document rows into DBF columns, the journal row and 1SBLOB.
#include "data/dbf/writes/documents/document_field_changes.h"

#include <initializer_list>
#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/provider_lookups.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/storage_value_tests.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "data/dbf/writes/encoding/reference_field_encoding.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

constexpr size_t kUniversalWidth = 23;
constexpr uint16_t kTwoDigitYearStart = 1950;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string utf8(const std::u16string& text) { return module::utf16_to_utf8(text); }

bool key_is_one_of(const std::u16string& text, std::initializer_list<std::u16string_view> words) {
  return text::is_one_of(normalize_name_key(text), words);
}

// Type words whose columns hold references: catalogs, documents, enumerations and accounts.
bool is_reference_type_text(const std::u16string& type_text) {
  return key_is_one_of(type_text, {u"b", u"справочник", u"catalog", u"o", u"документ", u"document",
                                   u"e", u"перечисление", u"enumeration", u"счет", u"account"});
}

// Serialised value tables and value lists travel as texts beginning with these markers.
bool is_collection_value(const value::V7Value& value) {
  if (value.kind == value::kind::value_list || value.kind == value::kind::value_table ||
      value.kind == value::kind::table_section) {
    return true;
  }
  if (value.kind != value::kind::scalar && value.kind != value::kind::string &&
      value.kind != value::kind::text) {
    return false;
  }
  return value.text.starts_with(u"{\"VT\"") || value.text.starts_with(u"{\"VL\"");
}

// Where one change lands: the image and row, and the column's descriptor there.
struct ColumnTarget {
  own_document_storage::Image* image = nullptr;
  uint32_t row = 0;
  const database::Field* field = nullptr;
};

const database::Field* find_field(const own_document_storage::Image& image,
                                  const std::u16string& name) {
  if (name.empty()) return nullptr;
  const int32_t index = find_dbf_field(image.schema.fields, name);
  return index < 0 ? nullptr : &image.schema.fields[static_cast<size_t>(index)];
}

std::string value_keys(const value::V7Value& value) {
  return ";kind=" + std::to_string(value.kind) + ";ref=" + (value.has_reference ? "1" : "0") +
         ";scalar=" + utf8(value.text);
}

void fill_with_spaces(const ColumnTarget& target) {
  target.image->write_exact_width_field(target.row, target.field->name,
                                        std::string(target.field->length, ' '));
}

void write_text(const ColumnTarget& target, const std::u16string& text) {
  target.image->write_field_text(target.row, target.field->name, text);
}

// A 23-character column with its 3-character type tag column "T" + name beside it.
const database::Field* universal_tag_field(const ColumnTarget& target) {
  if (target.field->type != 'C' || target.field->length != kUniversalWidth) return nullptr;
  const database::Field* tag =
      find_field(*target.image,
                 u"T" + value::widen_ascii(target.field->name.data(), target.field->name.size()));
  if (tag == nullptr || tag->type != 'C' || tag->length != 3) return nullptr;
  return tag;
}

void write_universal(const DocumentFieldWriteContext& context, const ColumnTarget& target,
                     const database::Field& tag, const value::V7Value& value) {
  std::string text;
  std::string type_tag = "   ";
  if (value.kind == value::kind::undefined) {
    text = "U" + std::string(kUniversalWidth - 1, ' ');
  } else if (is_blank_value(value)) {
    text = std::string(kUniversalWidth, ' ');
  } else {
    try {
      text = encode_universal_field(value, context.encoding);
    } catch (const std::exception& failure) {
      const value::Reference& reference = value.reference;
      fail("universal field " + target.field->name + value_keys(value) +
           ";meta=" + utf8(reference.metadata) + ";document-type=" + utf8(reference.type_scope) +
           ";storage=" + utf8(reference.storage) + ": " + failure.what());
    }
    type_tag = value.kind == value::kind::document_reference ? "0  " : "1  ";
  }
  target.image->write_exact_width_field(target.row, target.field->name, text);
  target.image->write_exact_width_field(target.row, tag.name, type_tag);
}

std::string or_none(const std::u16string* text) {
  return text == nullptr || text->empty() ? "none" : utf8(*text);
}

void write_ordinary(const DocumentFieldWriteContext& context, const ColumnTarget& target,
                    const BindingEntry& binding, const application::MetadataParameter* attribute,
                    const value::V7Value& value) {
  const database::Field& field = *target.field;
  const bool declared_reference =
      is_reference_type_text(binding.type_text) ||
      (attribute != nullptr && is_reference_type_text(attribute->type_code));
  if (declared_reference) {
    std::string text;
    try {
      text = encode_reference_field(value, binding, context.encoding, field.length);
    } catch (const std::exception& failure) {
      fail("reference field " + field.name + value_keys(value) +
           ";meta=" + utf8(value.reference.metadata) + ";storage=" + utf8(value.reference.storage) +
           ";declared=" + utf8(binding.type_text) +
           ";reference-kind=" + utf8(binding.type_detail_1) +
           ";reference-id=" + utf8(binding.type_detail_2) + ": " + failure.what());
    }
    target.image->write_exact_width_field(target.row, field.name, text);
    return;
  }
  if (key_is_one_of(binding.type_text, {u"строка", u"string"}) && binding.length == 0 &&
      field.type == 'N') {
    fail("unlimited string requires a confirmed BLOB binding");
  }
  if (field.type == 'D') {
    const std::optional<std::u16string> date = date_field_text(value);
    if (!date) {
      fail("date field requires a valid date: " + field.name +
           ";kind=" + std::to_string(value.kind) + ";scalar=" + utf8(value.text) +
           ";date=" + utf8(value.date));
    }
    if (date->empty()) return fill_with_spaces(target);
    return write_text(target, *date);
  }
  switch (value.kind) {
    case value::kind::number:
      return write_text(target, value.number);
    case value::kind::date:
      if (value.date.empty() || value.date.starts_with(u"0001-01-01")) {
        return fill_with_spaces(target);
      }
      return write_text(target, value.date.substr(0, 10));
    case value::kind::boolean:
      return write_text(target, value.boolean ? u"1" : u"0");
    case value::kind::empty:
      return fill_with_spaces(target);
    default:
      break;
  }
  if (value::is_reference_kind(value.kind)) {
    fail("reference field has no storage encoder: " + field.name +
         ";binding-declared=" + or_none(&binding.type_text) +
         ";binding-reference-kind=" + or_none(&binding.type_detail_1) + ";binding-reference-id=" +
         or_none(&binding.type_detail_2) + ";binding-member=" + or_none(&binding.name) +
         ";model-declared=" + or_none(attribute ? &attribute->type_code : nullptr) +
         ";model-reference-kind=" + or_none(attribute ? &attribute->reference_kind : nullptr) +
         ";model-reference-id=" + or_none(attribute ? &attribute->reference_target : nullptr));
  }
  write_text(target, value::v7value_text(value));
}

void encode_change(const DocumentFieldWriteContext& context, own_document_storage::Image& image,
                   uint32_t row, const FieldChange& change, bool line,
                   const std::u16string& kind_id, uint32_t journal_row,
                   const std::string& storage_identity) {
  const field::LogicalFieldRef& field = change.field;
  if (field.kind == field::form::standard) return;
  const BindingEntry* binding =
      context.bindings == nullptr
          ? nullptr
          : context.bindings->find(
                line ? object_kind::document_lines : object_kind::document_header, kind_id, field);
  const application::MetadataParameter* attribute =
      context.model == nullptr ? nullptr
                               : find_attribute_by_id(*context.model, u"document", kind_id, field);
  if (!line && attribute != nullptr && attribute->table_part) return;

  if (binding != nullptr && binding->storage_kind == storage_kind::outside_row) {
    if (line || !binding->confirmed || field.kind != field::form::attribute || field.name.empty() ||
        context.blobs == nullptr) {
      fail("document BLOB field has no confirmed header binding");
    }
    write_catalog_blob_field(*context.blobs, storage_identity, change);
    return;
  }

  const std::u16string column = binding != nullptr ? binding->column : std::u16string();
  ColumnTarget target{&image, row, find_field(image, column)};
  // Attributes common to every document kind live in the journal row, not the header table.
  if (target.field == nullptr && !line && context.journal != nullptr) {
    if (const database::Field* in_journal = find_field(*context.journal, column)) {
      target = {context.journal, journal_row, in_journal};
    }
  }
  const value::V7Value& value = change.value;
  if (target.field == nullptr && (is_blank_storage_value(value) || is_collection_value(value))) {
    return;
  }
  if (binding == nullptr || !binding->confirmed || binding->column.empty()) {
    fail("document field has no confirmed storage binding: " +
         std::string(line ? "line:" : "header:") + utf8(field.name) +
         ";logical=" + utf8(field.presentation) + ";physical=" + or_none(&column) +
         ";value-kind=" + std::to_string(value.kind) + ";scalar=" + utf8(value.text) +
         ";decimal=" + utf8(value.number) + ";date=" + utf8(value.date));
  }
  if (target.field == nullptr) fail("missing DBF field: " + utf8(column));
  if (const database::Field* tag = universal_tag_field(target)) {
    return write_universal(context, target, *tag, value);
  }
  write_ordinary(context, target, *binding, attribute, value);
}

}  // namespace

void encode_document_field_changes(const DocumentFieldWriteContext& context,
                                   own_document_storage::Image& image, uint32_t row,
                                   const std::vector<FieldChange>& changes, bool line,
                                   const std::u16string& kind_id, uint32_t journal_row,
                                   const std::string& storage_identity) {
  for (const FieldChange& change : changes) {
    encode_change(context, image, row, change, line, kind_id, journal_row, storage_identity);
  }
}

FieldChangeEncoder make_document_field_change_encoder(const DocumentFieldWriteContext& context) {
  return
      [context](own_document_storage::Image& image, uint32_t row,
                const std::vector<FieldChange>& changes, bool line, const std::u16string& kind_id,
                uint32_t journal_row, const std::string& storage_identity) {
        encode_document_field_changes(context, image, row, changes, line, kind_id, journal_row,
                                      storage_identity);
      };
}

std::optional<std::u16string> date_field_text(const value::V7Value& value) {
  if (is_blank_value(value)) return std::u16string();
  std::u16string text;
  if (value.kind == value::kind::scalar || value.kind == value::kind::string ||
      value.kind == value::kind::text) {
    text = trim_white_space(value.text);
  } else if (value.kind == value::kind::date) {
    text = value.date;
  } else {
    return std::nullopt;
  }
  if (text.empty()) return std::u16string();
  const std::string narrow = text::ascii_from_wide(text);
  value::V7Date date;
  const bool read =
      !narrow.empty() &&
      (value::parse_date_time(narrow.data(), narrow.size(), date) ||
       value::parse_date_text(narrow.data(), narrow.size(), date, kTwoDigitYearStart));
  if (!read) return std::nullopt;
  const std::string formatted = value::format_date_time(date);
  if (formatted.size() < 10) return std::nullopt;
  return value::widen_ascii(formatted.data(), 10);
}

}  // namespace pelmora77::data
