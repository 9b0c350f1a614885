// The reference scan of a catalog element delete; see catalog_reference_scan.h.
#include "data/dbf/writes/catalogs/catalog_reference_scan.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/constants/constant_storage.h"
#include "metadata/model/application_model.h"
#include "platform/file_system.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/ib_files.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

bool file_exists(const std::u16string& path) {
  platform::PathInfo info;
  return platform::path_info(path, &info) && info.kind == platform::PathKind::file;
}

// The live rows of the table whose column starts with these bytes.
bool any_live_row(const std::u16string& path, const std::string& column, const std::string& text,
                  bool exact) {
  const std::filesystem::path file = database::to_fs_path(path);
  const database::Table header = database::read_table(file, false);
  if (!database::find_field_index(header, column)) return false;
  const database::TableSelection rows =
      exact ? database::select_table_where_exact(file, {column}, column, text)
            : database::select_table_where_exact(file, {column}, column, text);
  for (const database::Row& row : rows.table.rows) {
    if (!row.deleted) return true;
  }
  return false;
}

const std::u16string* table_of(const DataDictionaryMap& map, const BindingEntry& entry) {
  switch (entry.object_kind_code) {
    case object_kind::catalog:
      return map.find_catalog_table(entry.identity);
    case object_kind::document_header:
      return map.find_document_table(entry.identity);
    case object_kind::document_lines:
      return map.find_document_lines_table(entry.identity);
    case object_kind::journal:
      return map.journal_table.empty() ? nullptr : &map.journal_table;
    default:
      return nullptr;
  }
}

std::u16string place(const BindingEntry& entry) {
  switch (entry.object_kind_code) {
    case object_kind::catalog:
      return u"реквизит справочника " + entry.identity + u" (" + entry.column + u")";
    case object_kind::document_header:
    case object_kind::document_lines:
      return u"документ вида " + entry.identity + u" (" + entry.column + u")";
    default:
      return u"журнал (" + entry.column + u")";
  }
}

}  // namespace

std::optional<std::u16string> find_catalog_element_reference(
    const DbfApplicationDataProvider& provider, const std::u16string& catalog_id,
    const std::string& identity, own_document_storage::Image& catalog) {
  const std::u16string kind_digits = decimal_to_base36(catalog_id);
  const std::string kind(kind_digits.begin(), kind_digits.end());
  const std::string kind4 = kind.size() <= 4 ? std::string(4 - kind.size(), ' ') + kind : kind;

  if (database::find_field_index(catalog.schema, "PARENTID") &&
      !catalog.rows_with_field_value("PARENTID", identity).empty()) {
    return u"подчинённый элемент этого справочника";
  }
  const DataDictionaryMap& map = provider.dictionary_map();
  const application::ApplicationModel* model = provider.model().get();
  if (model != nullptr) {
    const application::MetadataObject* self = nullptr;
    for (const application::MetadataObject& object : model->objects) {
      if (object.id == catalog_id && name_key_equals(object.kind, u"catalog")) self = &object;
    }
    for (const application::MetadataObject& object : model->objects) {
      if (!name_key_equals(object.kind, u"catalog") || object.id == catalog_id) continue;
      const bool owned =
          object.owner_id == catalog_id ||
          (self != nullptr && !object.owner_name.empty() && object.owner_name == self->name);
      if (!owned) continue;
      const std::u16string* path = map.find_catalog_table(object.id);
      if (path != nullptr && any_live_row(*path, "PARENTEXT", identity, true)) {
        return u"элемент подчинённого справочника " + object.name;
      }
    }
  }
  if (const BindingRegistry* bindings = provider.bindings().get()) {
    std::set<std::pair<std::u16string, std::u16string>> seen;
    for (const BindingEntry& entry : bindings->entries()) {
      if (!entry.confirmed || entry.column.empty() || entry.standard_column) continue;
      if (entry.storage_kind != storage_kind::attribute_column &&
          entry.storage_kind != storage_kind::standard_column) {
        continue;
      }
      const std::u16string type_word = normalize_name_key(entry.type_text);
      const bool catalog_typed =
          name_key_equals(entry.type_detail_1, u"catalog") ||
          (entry.type_detail_1.empty() &&
           (type_word == u"b" || type_word == u"справочник" || type_word == u"catalog"));
      const bool this_catalog = catalog_typed && entry.type_detail_2 == catalog_id;
      const bool any_catalog = catalog_typed && entry.type_detail_2.empty();
      const std::u16string* path = table_of(map, entry);
      if (path == nullptr || !file_exists(*path)) continue;
      if (!seen.emplace(*path, entry.column).second) continue;
      const std::filesystem::path file = database::to_fs_path(*path);
      const database::Table header = database::read_table(file, false);
      const std::string column = utf16_to_utf8(entry.column);
      const std::optional<size_t> index = database::find_field_index(header, column);
      if (!index) continue;
      const size_t width = header.fields[*index].length;
      std::string stored;
      if (width == 9 && this_catalog) stored = identity;
      if (width == 13 && (this_catalog || any_catalog)) stored = kind4 + identity;
      if (width == 23) stored = "B1" + kind4 + identity;
      if (stored.empty()) continue;
      if (width == 23) {
        const database::Table rows = database::read_table_projected(file, {column});
        for (const database::Row& row : rows.rows) {
          if (!row.deleted && row.values[0].raw.rfind(stored, 0) == 0) return place(entry);
        }
        continue;
      }
      if (any_live_row(*path, column, stored, true)) return place(entry);
    }
  }
  if (model != nullptr) {
    std::set<std::string> ids;
    auto consider = [&](const ConstantValueDefinition& definition, const std::u16string& id) {
      if (definition.metadata_id == catalog_id ||
          (name_key_equals(definition.typed_kind, u"catalog") && definition.metadata_id.empty())) {
        ids.insert(constant_storage_id(id));
      }
    };
    for (const application::ConstantDefinition& constant : model->constants) {
      consider(constant_value_definition(constant), constant.id);
    }
    for (const application::MetadataObject& object : model->objects) {
      if (!name_key_equals(object.kind, u"catalog")) continue;
      for (const application::MetadataParameter& attribute : object.attributes) {
        if (attribute.periodic) consider(constant_value_definition(attribute), attribute.id);
      }
    }
    ids.erase(std::string());
    const std::u16string constants = database::from_fs_path(database::resolve_dbf_table_path(
        database::to_fs_path(provider.base_directory()), "1SCONST"));
    if (!ids.empty() && file_exists(constants)) {
      const database::Table rows =
          database::read_table_projected(database::to_fs_path(constants), {"ID", "VALUE"});
      for (const database::Row& row : rows.rows) {
        if (row.deleted || !ids.count(row.values[0].raw)) continue;
        const std::string& value = row.values[1].raw;
        if (value.rfind(identity, 0) == 0 || value.rfind(kind4 + identity, 0) == 0) {
          return u"значение константы или периодического реквизита";
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace pelmora77::data
