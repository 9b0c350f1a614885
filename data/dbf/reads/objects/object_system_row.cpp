// A document's system row in 1SJOURN and the long values in 1SBLOB of an object read.
#include "data/dbf/reads/objects/object_system_row.h"

#include <stdexcept>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/reads/lists/identity_lookup.h"
#include "data/dbf/reads/objects/object_read.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "platform/file.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/sblob.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr const char16_t* kNoJournal = u"1SJOURN.DBF не найден для системных полей документа";
constexpr const char16_t* kNoSystemRow = u"системная строка документа в 1SJOURN не найдена";

// The system fields in the order they are added: column and standard field number.
constexpr std::pair<const char*, int32_t> kSystemFields[] = {
    {"DATE", 8}, {"TIME", 9}, {"DOCNO", 7}, {"CLOSED", 11}, {"ISMARK", 6}};

std::u16string display_name(const application::MetadataParameter* attribute,
                            const std::u16string& fallback) {
  if (attribute != nullptr && !attribute->name.empty()) return attribute->name;
  if (attribute != nullptr && !attribute->alias.empty()) return attribute->alias;
  if (!fallback.empty()) return fallback;
  return u"Реквизит";
}

int32_t base36_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  return -1;
}

// Replaces the value of a standard field the card already has, or appends the field.
void add_journal_system_field(ObjectRecord& record, int32_t number, FieldValue value) {
  const field::LogicalFieldRef ref = field::LogicalFieldRef::standard_field(number);
  for (size_t i = 0; i < record.fields.size(); ++i) {
    if (record.fields[i].field == ref && i < record.values.size()) {
      record.values[i] = std::move(value);
      return;
    }
  }
  record.fields.push_back({ref, standard_field_caption(number)});
  record.values.push_back(std::move(value));
}

bool has_field(const ObjectRecord& record, const field::LogicalFieldRef& ref) {
  for (const RecordField& field : record.fields) {
    if (field.field == ref) return true;
  }
  return false;
}

}  // namespace

uint64_t verstamp_revision(const std::u16string& text) {
  const std::u16string trimmed = trim_white_space(text);
  if (trimmed.empty()) return 1;
  if (base36_digit(trimmed[0]) < 0) throw std::invalid_argument("invalid stoull argument");
  uint64_t value = 0;
  for (const char16_t c : trimmed) {
    const int32_t digit = base36_digit(c);
    if (digit < 0) break;
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / 36) {
      throw std::out_of_range("stoull argument out of range");
    }
    value = value * 36 + static_cast<uint64_t>(digit);
  }
  return value == 0 ? 1 : value;
}

ObjectStepOutcome add_document_system_row(const ObjectSystemRowContext& context,
                                          ObjectRecord& record, std::u16string* journal_seek) {
  const std::u16string& journal = context.map.journal_table;
  if (journal.empty() || !platform::file_info(journal)) {
    return {u"provider-unavailable", kNoJournal};
  }
  const database::Table header = database::read_table(database::to_fs_path(journal), false);
  std::vector<std::string> projection;
  for (const char* name :
       {"IDDOC", "IDDOCDEF", "DATE", "TIME", "DOCNO", "CLOSED", "ISMARK", "VERSTAMP"}) {
    if (find_dbf_field(header.fields, utf8_to_utf16(name)) >= 0) projection.emplace_back(name);
  }
  struct Common {
    const application::MetadataParameter* attribute;
    field::LogicalFieldRef field;
    std::u16string column;
  };
  std::vector<Common> commons;
  if (context.model != nullptr) {
    for (const application::MetadataParameter& attribute : context.model->common_attributes) {
      field::LogicalFieldRef ref = field::LogicalFieldRef::attribute_field(attribute.id);
      if (has_field(record, ref)) continue;
      LogicalFieldRoute route;
      std::u16string error;
      if (!resolve_logical_field_route(header.fields, ref, object_kind::journal,
                                       context.key.metadata_identity, context.model,
                                       context.bindings, &route, &error) ||
          route.column.empty() || route.not_stored || route.outside_row) {
        continue;
      }
      const std::string column = utf16_to_utf8(to_upper_wide(route.column));
      bool present = false;
      for (const std::string& name : projection) present = present || name == column;
      if (!present) projection.push_back(column);
      commons.push_back({&attribute, std::move(ref), route.column});
    }
  }

  database::Table rows;
  bool indexed = false;
  if (context.identity) {
    IdentityLookup lookup;
    lookup_identity_rows(lookup, journal, header.fields, projection, "IDDOC", *context.identity,
                         nullptr);
    if (lookup.ok) {
      rows = std::move(lookup.rows);
      indexed = true;
    } else {
      rows = database::read_table_where_exact(database::to_fs_path(journal), projection, "IDDOC",
                                              *context.identity);
    }
  } else {
    rows = database::read_table_projected(database::to_fs_path(journal), projection);
  }
  *journal_seek += indexed ? u";journal-seek=cdx-identity" : u";journal-seek=dbf-equality";

  const int32_t id_column = find_dbf_field(rows.fields, u"IDDOC");
  const int32_t kind_column = find_dbf_field(rows.fields, u"IDDOCDEF");
  if (id_column < 0 || kind_column < 0) return {u"provider-unavailable", kNoSystemRow};
  const database::Row* system = nullptr;
  for (const database::Row& row : rows.rows) {
    if (row.deleted) continue;
    if (make_dbf_identity(row.values[static_cast<size_t>(id_column)].raw) != context.row_identity) {
      continue;
    }
    system = &row;
    break;
  }
  if (system == nullptr ||
      base36_identity_to_decimal(field_value_to_text(
          system->values[static_cast<size_t>(kind_column)])) != context.key.metadata_identity) {
    return {u"provider-unavailable", kNoSystemRow};
  }
  const auto cell = [&](const char16_t* name) -> std::optional<database::FieldValue> {
    const int32_t column = find_dbf_field(rows.fields, name);
    if (column < 0) return std::nullopt;
    return system->values[static_cast<size_t>(column)];
  };
  const std::optional<database::FieldValue> verstamp = cell(u"VERSTAMP");
  if (!verstamp) {
    return {u"provider-unavailable", u"1SJOURN.VERSTAMP не найден для ревизии документа"};
  }
  record.revision = verstamp_revision(utf8_to_utf16(verstamp->raw));
  for (const auto& [column, number] : kSystemFields) {
    const std::optional<database::FieldValue> value = cell(utf8_to_utf16(column).c_str());
    if (!value) continue;
    FieldValue decoded = make_attribute_cell(*value);
    if (number == 9) {
      decoded.display = format_time_of_day(decoded.display);
      decoded.stored = decoded.display;
    }
    add_journal_system_field(record, number, std::move(decoded));
  }
  if (const std::optional<database::FieldValue> closed = cell(u"CLOSED")) {
    record.journal_flag = text_flags_include(field_value_to_text(*closed), 4);
  }
  for (const Common& common : commons) {
    const std::optional<database::FieldValue> value = cell(common.column.c_str());
    if (!value) {
      return {u"logical-field-unresolved",
              u"общий реквизит документа отсутствует в проекции 1SJOURN"};
    }
    record.fields.push_back({common.field, display_name(common.attribute, common.attribute->id)});
    record.values.push_back(make_attribute_cell(*value));
  }
  return {};
}

ObjectStepOutcome add_long_values(const ObjectSystemRowContext& context, ObjectRecord& record) {
  if (context.bindings == nullptr) return {};
  const bool document = context.key.kind == u"document";
  const int32_t kind_code = document ? object_kind::document_header : object_kind::catalog;
  std::vector<const BindingEntry*> long_values;
  for (const BindingEntry* entry :
       context.bindings->owner_entries(kind_code, context.key.metadata_identity)) {
    if (entry->field.kind == field::form::attribute &&
        entry->storage_kind == storage_kind::outside_row) {
      long_values.push_back(entry);
    }
  }
  if (long_values.empty()) return {};
  const std::optional<std::string> bytes = parse_dbf_identity(context.row_identity);
  if (!bytes || bytes->size() != 9) {
    return {u"provider-unavailable",
            u"идентификатор документа для 1SBLOB не является каноническим"};
  }
  const std::filesystem::path blob = database::to_fs_path(context.base_directory) / "1SBLOB.DBF";
  for (const BindingEntry* entry : long_values) {
    if (has_field(record, entry->field)) continue;
    const unsigned long number = std::stoul(utf16_to_utf8(entry->field.name));
    const std::optional<std::string> text =
        database::read_blob_chain(blob, reinterpret_cast<const uint8_t*>(bytes->data()),
                                  bytes->size(), static_cast<uint32_t>(number));
    const application::MetadataParameter* attribute = nullptr;
    if (context.model != nullptr) {
      if (const application::MetadataObject* object = context.model->find_object(
              document ? u"document" : u"catalog", context.key.metadata_identity)) {
        for (const application::MetadataParameter& candidate : object->attributes) {
          if (candidate.id == entry->field.name) attribute = &candidate;
        }
      }
    }
    FieldValue value;
    value.display = text ? utf8_to_utf16(*text) : std::u16string();
    value.stored = value.display;
    value.value.kind = value::kind::string;
    value.value.text = value.display;
    record.fields.push_back({entry->field, display_name(attribute, entry->name)});
    record.values.push_back(std::move(value));
  }
  return {};
}

}  // namespace pelmora77::data
