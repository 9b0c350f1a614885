// The object read (operations 12 and 13): guard and access verdict, plan, record cache, card
// schema, identity seek, decoding, the document's system row and long values (object_system_row)
// and the cache commit.
#include "data/dbf/reads/objects/object_read.h"

#include <exception>
#include <stdexcept>

#include "core/profiling/phase_scope.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/data_plans.h"
#include "data/dbf/reads/lists/identity_lookup.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "data/dbf/reads/objects/object_system_row.h"
#include "data/dbf/reads/relations/relation_layout_cache.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/row_content_hash.h"
#include "metadata/model/application_model.h"
#include "metadata/rights/session_access.h"
#include "platform/file.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

ObjectRecord failure(const ObjectKey& key, std::u16string code, std::u16string message) {
  ObjectRecord record;
  record.key = key;
  record.code = std::move(code);
  record.message = std::move(message);
  return record;
}

std::array<std::u16string, 4> cache_key(const ObjectKey& key) {
  return {key.kind, key.metadata_identity, key.object_identity, key.qualifier};
}

std::string narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

bool is_regular_file(const std::u16string& path) {
  return !path.empty() && platform::file_info(path).has_value();
}

std::vector<std::string> all_columns(const database::Table& header) {
  std::vector<std::string> names;
  for (const database::Field& field : header.fields) names.push_back(field.name);
  return names;
}

// The rows of one identity: through the identity tag when it answers, else an equality read on
// the key column, else (no canonical identity) the whole table.
struct IdentityRows {
  database::Table table;
  bool indexed = false;
  std::string tag;
  uint32_t nodes = 0;
  uint32_t rows_read = 0;
};

IdentityRows read_identity_rows(const std::u16string& path, const database::Table& header,
                                const std::vector<std::string>& projection,
                                const std::string& key_column,
                                const std::optional<std::string>& identity,
                                std::u16string* reason) {
  IdentityRows result;
  if (identity) {
    IdentityLookup lookup;
    lookup_identity_rows(lookup, path, header.fields, projection, key_column, *identity, reason);
    if (lookup.ok) {
      result.table = std::move(lookup.rows);
      result.indexed = true;
      result.tag = lookup.tag;
      result.nodes = lookup.nodes_visited;
      result.rows_read = lookup.rows_read;
      return result;
    }
    result.table = database::read_table_where_exact(database::to_fs_path(path), projection,
                                                    key_column, *identity);
    return result;
  }
  result.table = database::read_table_projected(database::to_fs_path(path), projection);
  return result;
}

uint32_t locate_row(const database::Table& table, const std::u16string& identity,
                    const char16_t* key_column) {
  return parse_record_selector(table, identity, key_column);
}

const ObjectReadCaches::CardSchema* card_schema(ObjectReadCaches& caches, const ObjectKey& key,
                                                bool document, const database::Table& header,
                                                const application::ApplicationModel* model,
                                                const BindingRegistry* bindings) {
  const std::string signature = dbf_layout_signature(header.fields);
  const auto schema_key = std::make_pair(key.kind, key.metadata_identity);
  auto found = caches.schemas.find(schema_key);
  if (found != caches.schemas.end() && found->second.signature == signature &&
      found->second.columns.size() == found->second.fields.size()) {
    return &found->second;
  }
  static const application::ApplicationModel kNoModel;
  static const BindingRegistry kNoBindings;
  const int32_t kind_code = document ? object_kind::document_header : object_kind::catalog;
  ObjectReadCaches::CardSchema schema;
  schema.signature = signature;
  for (TableLogicalField& field : describe_table_logical_fields(
           header.fields, kind_code, key.metadata_identity, model ? *model : kNoModel,
           bindings ? *bindings : kNoBindings)) {
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(header.fields, field.field, kind_code, key.metadata_identity,
                                     model, bindings, &route, &error) ||
        route.not_stored || route.outside_row || route.column.empty()) {
      return nullptr;
    }
    const int32_t column = find_dbf_field(header.fields, route.column);
    if (column < 0) return nullptr;
    schema.fields.push_back({std::move(field.field), std::move(field.caption)});
    schema.columns.push_back(column);
  }
  if (caches.schemas.size() >= ObjectReadCaches::capacity) caches.schemas.clear();
  return &(caches.schemas[schema_key] = std::move(schema));
}

}  // namespace

FieldValue make_attribute_cell(const database::FieldValue& value) {
  FieldValue cell;
  cell.display = field_value_to_text(value);
  cell.stored = cell.display;
  cell.raw = value.raw;
  return cell;
}

std::u16string widen_message(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != '\0'; ++c) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  }
  return out;
}

ObjectReadCaches& DbfApplicationDataProvider::object_read_caches() {
  if (!object_caches_) object_caches_ = std::make_shared<ObjectReadCaches>();
  return *object_caches_;
}

ObjectRecord DbfApplicationDataProvider::read_object_in_read_view(const ObjectKey& key,
                                                                  const ReadViewLease& read_view) {
  if (!is_read_view_current(read_view)) {
    return failure(key, u"provider-read-view-stale-or-unavailable", {});
  }
  ObjectRecord record = read_object(key);
  if (!is_read_view_current(read_view)) {
    record.code = u"provider-read-view-generation-changed";
    record.message.clear();
    record.fields.clear();
    record.values.clear();
  }
  return record;
}

ObjectRecord DbfApplicationDataProvider::read_object(const ObjectKey& key) {
  security::Resource resource;
  resource.kind = key.kind;
  resource.name = key.metadata_identity;
  resource.identity = key.object_identity;
  const security::Verdict verdict =
      security::evaluate_session_access(base_directory_, resource, false, true);
  if (verdict.code != 0) {
    return failure(key, verdict.code == 1 ? u"access_denied" : u"access_policy_unresolved",
                   access_denied_text(verdict.code));
  }
  profiling::PhaseScope guard("object-read.guard");
  std::shared_ptr<database::ReadCoordinationLock> lease;
  try {
    lease = database::acquire_read_coordination_lock(base_directory_);
  } catch (const std::exception& error) {
    return failure(key, u"storage-busy", widen_message(error.what()));
  }

  if (key.kind == u"account") {
    JournalPageRequest request;
    request.metadata_identity = key.metadata_identity;
    const DataPage page = read_account_list_page(request);
    if (page.code != u"ok") {
      ObjectRecord record = failure(key, page.code, page.message);
      record.diagnostic = page.plan;
      return record;
    }
    for (const DataRow& row : page.rows) {
      if (row.identity != key.object_identity) continue;
      ObjectRecord record;
      record.key = row.key;
      record.fields = build_account_list_schema(model_.get()).columns;
      record.values = row.cells;
      record.code = u"ok";
      record.diagnostic = page.plan;
      return record;
    }
    ObjectRecord record = failure(key, u"provider-unavailable", u"счет отсутствует");
    record.diagnostic = page.plan;
    return record;
  }

  if (key.kind == u"journal") {
    try {
      const std::u16string& journal = dictionary_map_.journal_table;
      if (!is_regular_file(journal)) {
        return failure(key, u"provider-unavailable", u"1SJOURN.DBF не найден");
      }
      const std::optional<std::string> identity = parse_dbf_identity(key.object_identity);
      const database::Table header = database::read_table(database::to_fs_path(journal), false);
      const IdentityRows rows =
          read_identity_rows(journal, header, {"IDDOC", "IDDOCDEF"}, "IDDOC", identity, nullptr);
      const uint32_t at = locate_row(rows.table, key.object_identity, u"IDDOC");
      const int32_t kind_column = find_dbf_field(rows.table.fields, u"IDDOCDEF");
      if (at >= rows.table.rows.size() || rows.table.rows[at].deleted || kind_column < 0) {
        return failure(key, u"provider-unavailable", u"строка журнала не найдена");
      }
      const std::u16string kind = base36_identity_to_decimal(
          field_value_to_text(rows.table.rows[at].values[static_cast<size_t>(kind_column)]));
      if (kind.empty() || dictionary_map_.find_document_table(kind) == nullptr) {
        return failure(key, u"provider-unavailable", u"вид документа не подтвержден в 1Zu7.DD");
      }
      return read_object(ObjectKey{u"document", kind, key.object_identity, kind});
    } catch (const std::exception& error) {
      return failure(key, u"provider-error", widen_message(error.what()));
    }
  }

  const bool document = key.kind == u"document";
  if (!document && key.kind != u"catalog") {
    return failure(key, u"provider-unavailable", u"физическое хранилище объекта не подтверждено");
  }
  std::u16string table_path;
  {
    profiling::PhaseScope plan_phase("object-read.plan");
    if (const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks()) {
      DataRequest request;
      request.kind = document ? 1 : 0;
      request.object_id = key.metadata_identity;
      request.filter.field = field::LogicalFieldRef::standard_field(13);
      request.filter.has_field = true;
      request.filter.value.plain = key.object_identity;
      hooks->observe_read_plan(check_access(request));
    }
    const std::u16string* table = document
                                      ? dictionary_map_.find_document_table(key.metadata_identity)
                                      : dictionary_map_.find_catalog_table(key.metadata_identity);
    if (table == nullptr) {
      return failure(key, u"provider-unavailable", u"физическое хранилище объекта не подтверждено");
    }
    table_path = *table;
  }

  ObjectReadCaches& caches = object_read_caches();
  std::u16string token;
  {
    profiling::PhaseScope cache_phase("object-read.cache-scope");
    token = session_token();
    if (!token.empty() && token != caches.token) {
      caches.records.clear();
      caches.token = token;
    }
    if (!token.empty()) {
      const auto cached = caches.records.find(cache_key(key));
      if (cached != caches.records.end()) {
        ObjectRecord record = cached->second;
        record.diagnostic += u";record-cache=hit";
        return record;
      }
    }
  }

  ObjectRecord record;
  record.key = key;
  try {
    const std::optional<std::string> identity = parse_dbf_identity(key.object_identity);
    const char16_t* key_column = document ? u"IDDOC" : u"ID";
    database::Table header;
    {
      profiling::PhaseScope schema_phase("object-read.schema");
      header = database::read_table(database::to_fs_path(table_path), false);
    }
    std::u16string seek_reason;
    IdentityRows rows;
    {
      profiling::PhaseScope seek_phase("object-read.seek");
      rows = read_identity_rows(table_path, header, all_columns(header), narrow(key_column),
                                identity, &seek_reason);
    }
    profiling::PhaseScope decode_phase("object-read.decode");
    const uint32_t at = locate_row(rows.table, key.object_identity, key_column);
    if (at >= rows.table.rows.size() || rows.table.rows[at].deleted) {
      return failure(key, document ? u"provider-unavailable" : u"catalog-item-not-found",
                     u"строка отсутствует");
    }
    const database::Row& row = rows.table.rows[at];
    const int32_t id_column = find_dbf_field(rows.table.fields, key_column);
    const std::u16string row_identity =
        id_column >= 0 ? make_dbf_identity(row.values[static_cast<size_t>(id_column)].raw)
                       : std::u16string();
    const ObjectReadCaches::CardSchema* schema =
        card_schema(caches, key, document, rows.table, model_.get(), bindings_.get());
    if (schema == nullptr) {
      return failure(key, u"logical-field-unresolved", u"логическое поле карточки не разрешено");
    }
    record.fields = schema->fields;
    for (const int32_t column : schema->columns) {
      record.values.push_back(make_attribute_cell(row.values[static_cast<size_t>(column)]));
    }
    ObjectSystemRowContext context{
        key,          identity,       row_identity, dictionary_map_, base_directory_,
        model_.get(), bindings_.get()};
    std::u16string journal_seek;
    if (document) {
      const ObjectStepOutcome outcome = add_document_system_row(context, record, &journal_seek);
      if (!outcome.ok()) return failure(key, outcome.code, outcome.message);
    }
    const ObjectStepOutcome long_values = add_long_values(context, record);
    if (!long_values.ok()) return failure(key, long_values.code, long_values.message);
    if (!document) record.revision = row_content_hash(row);
    if (record.revision == 0) record.revision = 1;
    record.code = u"ok";
    record.diagnostic =
        build_data_map_token(header.fields, key.kind, key.metadata_identity, option_flag_, {}) +
        journal_seek;
    if (rows.indexed) {
      record.diagnostic += u";seek=cdx-identity;seek-tag=" +
                           std::u16string(rows.tag.begin(), rows.tag.end()) + u";seek-nodes=" +
                           decimal_text(rows.nodes) + u";scanned-rows=" +
                           decimal_text(rows.rows_read);
    } else if (identity) {
      record.diagnostic += u";seek=dbf-equality;seek-reason=" +
                           (seek_reason.empty() ? u"identity-legacy-key" : seek_reason);
    }
  } catch (const std::exception& error) {
    return failure(key, u"provider-error", widen_message(error.what()));
  }
  {
    profiling::PhaseScope present_phase("object-read.present");
    present_object_record(*this, record, key.kind, key.metadata_identity);
  }
  profiling::PhaseScope commit_phase("object-read.cache-commit");
  if (!token.empty() && session_token() == token) {
    if (caches.records.size() >= ObjectReadCaches::capacity) caches.records.clear();
    caches.records[cache_key(key)] = record;
  }
  return record;
}

void present_object_record(DbfApplicationDataProvider& provider, ObjectRecord& record,
                           const std::u16string& kind, const std::u16string& metadata) {
  DataPage page;
  page.plan = std::move(record.diagnostic);
  page.rows.emplace_back();
  page.rows.front().cells = std::move(record.values);
  std::vector<field::LogicalFieldRef> columns;
  columns.reserve(record.fields.size());
  for (const RecordField& field : record.fields) columns.push_back(field.field);
  provider.present_list_rows(page, columns, kind, metadata, true);
  record.values = std::move(page.rows.front().cells);
  record.diagnostic = std::move(page.plan);
}

}  // namespace pelmora77::data
