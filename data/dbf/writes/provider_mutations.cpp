// The provider's mutation operations (30 to 35) and the isolated-row writer behind 30 to 33.
// Every write of a catalog enters here: the operations make their refusals in a fixed order and
// hand accepted requests to the isolated-row writer (bases that are not real bases: no 1Zu7.MD,
// 1Zu7.DD or CDX file), to an attached native backend, or to the own catalog writers. No
// exception leaves an operation; every outcome is the MutationResult.
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_lookups.h"
#include "data/dbf/reads/objects/object_read.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/row_content_hash.h"
#include "data/dbf/writes/catalogs/catalog_element_writer.h"
#include "data/dbf/writes/catalogs/catalog_hierarchy_rules.h"
#include "data/dbf/writes/documents/document_line_schema.h"
#include "data/dbf/writes/documents/document_writer.h"
#include "data/dbf/writes/mutation_records.h"
#include "data/dbf/writes/view_only_flag.h"
#include "metadata/model/application_model.h"
#include "platform/file_system.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_record_update.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/dbf_transaction_file.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

void answer(MutationResult& result, std::u16string code, std::u16string message,
            uint64_t revision = 0) {
  result = MutationResult{};
  result.code = std::move(code);
  result.message = std::move(message);
  result.revision = revision;
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string lower_ascii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

// The base folder holds 1Zu7.MD or 1Zu7.DD, or the table's folder a CDX named like the table
// (names compared ignoring case; a folder that cannot be listed counts as indexed).
bool is_real_or_indexed(const std::u16string& base, const std::u16string& table) {
  std::vector<std::u16string> names;
  if (!platform::list_folder_names(base, &names)) return true;
  for (const std::u16string& name : names) {
    const std::u16string key = lower_ascii(name);
    if (key == u"1zu7.md" || key == u"1zu7.dd") return true;
  }
  const std::filesystem::path path = database::to_fs_path(table);
  const std::u16string folder = database::from_fs_path(path.parent_path());
  const std::u16string cdx = lower_ascii(database::from_fs_path(path.stem())) + u".cdx";
  std::vector<std::u16string> table_names;
  if (!platform::list_folder_names(folder, &table_names)) return true;
  return std::any_of(table_names.begin(), table_names.end(),
                     [&](const std::u16string& name) { return lower_ascii(name) == cdx; });
}

// The fixture allocator: decimal IDs, the largest plus one.
std::string allocate_fixture_identity(const database::Table& table) {
  const std::optional<size_t> index = database::find_field_index(table, "ID");
  if (!index) throw std::runtime_error("fixture catalog has no ID field");
  const database::Field& field = table.fields[*index];
  if (field.type != 'C') throw std::runtime_error("fixture ID is not a character field");
  uint64_t largest = 0;
  for (const database::Row& row : table.rows) {
    std::string id = row.values[*index].raw;
    while (!id.empty() && id.back() == ' ') id.pop_back();
    if (id.empty() ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw std::runtime_error("fixture ID allocator requires numeric IDs");
    }
    if (id.size() > 19) throw std::runtime_error("fixture ID range exhausted");
    largest = std::max<uint64_t>(largest, std::stoull(id));
  }
  if (largest == UINT64_MAX) throw std::runtime_error("fixture ID range exhausted");
  const std::string text = std::to_string(largest + 1);
  if (text.size() > field.length) throw std::runtime_error("fixture ID width exhausted");
  return text;
}

struct Assignment {
  std::string field;
  std::string text;  // UTF-8
};

// The text a row rewrite fails with when the row no longer is the one the revision was read
// from.
constexpr char kRowChanged[] = "fixture row changed since it was read";

// Rewrites one record of a fixture table through a transaction file. The record is looked at
// again inside the rewrite, under its write lease and its check that the file stays unchanged
// until the move: it must still be the live row of that ID with the expected revision, so two
// writers that read the same revision cannot both write.
DbfTransactionResult rewrite_fixture_row(
    const std::u16string& table, uint32_t position, size_t id_field, const std::string& id,
    uint64_t expected_revision,
    const std::function<void(const database::Table&, std::vector<uint8_t>&, size_t)>& edit) {
  return write_dbf_transaction_file(
      table, [&](const database::Table& layout, std::vector<uint8_t>& file) {
        const uint64_t offset = layout.header_length + uint64_t{position} * layout.record_length;
        if (position >= layout.record_count || offset + layout.record_length > file.size()) {
          throw std::runtime_error(kRowChanged);
        }
        const database::Row row = database::decode_dbf_record_fields(
            layout.fields, file.data() + offset, layout.record_length);
        uint64_t revision = row_content_hash(row);
        if (revision == 0) revision = 1;
        if (row.deleted || id_field >= row.values.size() || row.values[id_field].raw != id ||
            revision != expected_revision) {
          throw std::runtime_error(kRowChanged);
        }
        edit(layout, file, static_cast<size_t>(offset));
      });
}

void answer_rewrite_failure(MutationResult& result, const DbfTransactionResult& written,
                            uint64_t current) {
  if (written.message.find(kRowChanged) != std::string::npos) {
    return answer(result, u"revision-conflict", u"карточка была изменена другим процессом",
                  current);
  }
  answer(result, widen(written.code), widen(written.message), current);
}

void read_back(DbfApplicationDataProvider& provider, MutationResult& result, const ObjectKey& key) {
  provider.forget_presentations_and_write_state();
  provider.reset_caches();
  ObjectRecord read = provider.read_object(key);
  result = MutationResult{};
  result.ok = read.code == u"ok";
  result.revision = read.revision;
  result.code = read.code;
  result.message = read.message;
  result.object = std::move(read);
}

bool is_standard_isfolder_change(const FieldChange& change) {
  return change.targets_standard_field(5);
}

}  // namespace

void IDataBackendHooks::on_catalog_mutation(MutationResult& result, const ObjectMutationRequest&,
                                            const ObjectMutationContext&) {
  answer(result, u"native-operation-unavailable",
         u"подключенный writer не подтверждён для этой операции справочника");
}

void IDataBackendHooks::execute_document_operation(MutationResult& result,
                                                   const DocumentMutationRequest&,
                                                   const ObjectMutationContext&) {
  answer(result, u"native-operation-unavailable",
         u"подключенный writer не подтверждён для этой операции документа");
}

void DbfApplicationDataProvider::write_fixture_object(MutationResult& result,
                                                      const ObjectMutationRequest& request,
                                                      bool maintenance_confirmed) {
  const ObjectKey& key = request.key;
  if (request.kind == mutation_kind::post || request.kind == mutation_kind::unpost) {
    return answer(result, u"Закрыто", u"Закрыто");
  }
  if (view_only_flag()) return answer(result, u"view-mode-write-forbidden", {});
  if (key.kind == u"document" || key.kind == u"journal" ||
      request.kind == mutation_kind::toggle_posting) {
    return answer(result, u"native-writer-required",
                  u"документ, проведение и журнал должны записываться через изолированный "
                  u"RoZer32 writer");
  }
  if (key.kind != u"catalog") {
    return answer(result, u"write-unsupported", u"вид объекта не поддерживает запись");
  }
  const std::u16string* table = dictionary_map_.find_catalog_table(key.metadata_identity);
  if (table == nullptr || table->empty()) {
    return answer(result, u"provider-unavailable", u"физическое хранилище объекта не подтверждено");
  }
  if (is_real_or_indexed(base_directory_, *table)) {
    return answer(result, u"native-writer-required",
                  u"таблица реальной 1Zu7 должна записываться через изолированный RoZer32 writer");
  }
  try {
    const std::filesystem::path path = database::to_fs_path(*table);
    const database::Table rows = database::read_table(path, true);
    const std::optional<size_t> id_index = database::find_field_index(rows, "ID");
    if (!id_index) {
      return answer(result, u"identity-required", u"для записи требуется подтвержденное поле ID");
    }
    std::vector<FieldChange> changes = request.changes;
    if (request.kind == mutation_kind::create) {
      const std::string identity = allocate_fixture_identity(rows);
      std::vector<std::pair<size_t, std::string>> values;
      for (const FieldChange& change : changes) {
        // A fixture catalog without groups has no ISFOLDER column to take the element flag.
        if (change.targets_standard_field(5) && !database::find_field_index(rows, "ISFOLDER")) {
          continue;
        }
        LogicalFieldRoute route;
        std::u16string error;
        if (!resolve_logical_field_route(rows.fields, change.field, 0, key.metadata_identity,
                                         model_.get(), bindings_.get(), &route, &error) ||
            route.outside_row || route.column.empty()) {
          return answer(result, u"logical-field-unresolved",
                        u"логическое поле изменения не разрешено");
        }
        const std::optional<size_t> index =
            database::find_field_index(rows, utf16_to_utf8(route.column));
        if (!index) {
          return answer(result, u"logical-field-unresolved",
                        u"логическое поле изменения не разрешено");
        }
        if (*index == *id_index) {
          return answer(result, u"identity-immutable", u"идентификатор объекта изменять нельзя");
        }
        const std::optional<std::string> text = value_to_field_text(change.value);
        if (!text) {
          return answer(result, u"typed-value-storage-unsupported",
                        u"значение 1Zu7 не имеет допустимой DBF-сериализации");
        }
        values.emplace_back(*index, encode_field_text(rows.fields[*index], *text));
      }
      values.emplace(values.begin(), *id_index,
                     encode_field_text(rows.fields[*id_index], identity));
      const DbfTransactionResult written = write_dbf_transaction_file(
          *table, [&values](const database::Table& layout, std::vector<uint8_t>& file) {
            std::vector<uint8_t> record(layout.record_length, ' ');
            size_t offset = 1;
            std::vector<size_t> offsets;
            for (const database::Field& field : layout.fields) {
              offsets.push_back(offset);
              if (field.type == 'N' || field.type == 'F') {
                const std::string zero = encode_field_text(field, std::string("0"));
                std::copy(zero.begin(), zero.end(), record.begin() + static_cast<long>(offset));
              } else if (field.type == 'L') {
                record[offset] = 'F';
              }
              offset += field.length;
            }
            for (const auto& [index, bytes] : values) {
              std::copy(bytes.begin(), bytes.end(),
                        record.begin() + static_cast<long>(offsets[index]));
            }
            const size_t end = layout.header_length +
                               static_cast<size_t>(layout.record_count) * layout.record_length;
            if (file.size() < end)
              throw std::runtime_error("fixture table is shorter than its header");
            file.resize(end);
            file.insert(file.end(), record.begin(), record.end());
            file.push_back(0x1A);
            const uint32_t count = layout.record_count + 1;
            for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(count >> (8 * i));
          });
      if (!written.ok) return answer(result, widen(written.code), widen(written.message));
      const database::Table after = database::read_table(path, true);
      if (after.rows.empty()) throw std::runtime_error("fixture row was not appended");
      return read_back(*this, result,
                       ObjectKey{u"catalog",
                                 key.metadata_identity,
                                 make_dbf_identity(after.rows.back().values[*id_index].raw),
                                 {}});
    }
    if (key.object_identity.rfind(u"dbf-id:", 0) != 0) {
      return answer(result, u"identity-required", u"для записи требуется устойчивый ID объекта");
    }
    const uint32_t position = parse_record_selector(rows, key.object_identity, u"ID");
    if (position >= rows.rows.size() || rows.rows[position].deleted) {
      return answer(result, u"provider-unavailable", u"строка отсутствует");
    }
    uint64_t current = row_content_hash(rows.rows[position]);
    if (current == 0) current = 1;
    if (request.expected_revision == 0) {
      return answer(result, u"revision-required", u"для записи требуется ревизия объекта", current);
    }
    if (request.expected_revision != current) {
      return answer(result, u"revision-conflict", u"карточка была изменена другим процессом",
                    current);
    }
    if (request.kind == mutation_kind::permanent_delete) {
      if (!maintenance_confirmed) {
        return answer(result, u"maintenance-confirmation-required",
                      u"для окончательного удаления требуется явное подтверждение", current);
      }
      const std::optional<size_t> mark = database::find_field_index(rows, "ISMARK");
      const bool marked = mark && is_logical_true(rows.rows[position].values[*mark].raw);
      if (!marked) {
        return answer(result, u"delete-requires-mark", u"сначала установите пометку удаления",
                      current);
      }
      const DbfTransactionResult removed = rewrite_fixture_row(
          *table, position, *id_index, rows.rows[position].values[*id_index].raw, current,
          [](const database::Table&, std::vector<uint8_t>& file, size_t record) {
            file[record] = '*';
          });
      if (!removed.ok) return answer_rewrite_failure(result, removed, current);
      forget_presentations_and_write_state();
      reset_caches();
      answer(result, u"ok", {}, current + 1);
      result.ok = true;
      return;
    }
    if (request.kind == mutation_kind::set_delete_mark) {
      changes.emplace_back(field::LogicalFieldRef::standard_field(6), std::u16string(u"true"));
    } else if (request.kind == mutation_kind::clear_delete_mark) {
      changes.emplace_back(field::LogicalFieldRef::standard_field(6), std::u16string(u"false"));
    }
    if (changes.empty()) return answer(result, u"write-error", u"пустое изменение объекта");
    std::vector<std::pair<size_t, std::string>> updates;  // field index, stored bytes
    for (const FieldChange& change : changes) {
      LogicalFieldRoute route;
      std::u16string error;
      if (!resolve_logical_field_route(rows.fields, change.field, 0, key.metadata_identity,
                                       model_.get(), bindings_.get(), &route, &error) ||
          route.outside_row || route.column.empty()) {
        return answer(result, u"logical-field-unresolved",
                      u"логическое поле изменения не разрешено");
      }
      const std::u16string upper = to_upper_wide(route.column);
      if (upper == u"ID" || upper == u"IDDOC") {
        return answer(result, u"identity-immutable", u"идентификатор объекта изменять нельзя");
      }
      if (!database::find_field_index(rows, utf16_to_utf8(route.column))) {
        return answer(result, u"logical-field-unresolved",
                      u"логическое поле изменения не разрешено");
      }
      std::optional<std::string> text = value_to_field_text(change.value);
      if (!text) {
        return answer(result, u"typed-value-storage-unsupported",
                      u"значение 1Zu7 не имеет допустимой DBF-сериализации");
      }
      if (upper == u"ISMARK") {
        // The mark is stored as the column's own true and false: "*" or " ", "T" or "F".
        const bool set = *text == "true" || *text == "1";
        const database::Field& field =
            rows.fields[*database::find_field_index(rows, utf16_to_utf8(route.column))];
        text = field.type == 'L' ? (set ? "T" : "F") : (set ? "*" : " ");
      }
      const size_t index = *database::find_field_index(rows, utf16_to_utf8(route.column));
      updates.emplace_back(index, encode_field_text(rows.fields[index], *text));
    }
    const DbfTransactionResult written = rewrite_fixture_row(
        *table, position, *id_index, rows.rows[position].values[*id_index].raw, current,
        [&updates](const database::Table& layout, std::vector<uint8_t>& file, size_t record) {
          for (const auto& [index, bytes] : updates) {
            size_t offset = record + 1;
            for (size_t field = 0; field < index; ++field) offset += layout.fields[field].length;
            std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(offset));
          }
        });
    if (!written.ok) return answer_rewrite_failure(result, written, current);
    read_back(*this, result, key);
  } catch (const std::exception& error) {
    answer(result, u"write-error", widen_message(error.what()));
  }
}

void DbfApplicationDataProvider::create_object(MutationResult& result,
                                               const ObjectCreateRequest& request) {
  if (request.kind == u"document") {
    return answer(result, u"native-writer-required",
                  u"документ должен создаваться через изолированный RoZer32 writer");
  }
  ObjectMutationRequest mutation;
  mutation.key = ObjectKey{request.kind, request.metadata_id, {}, {}};
  mutation.changes = request.changes;
  if (request.kind == u"catalog" &&
      std::none_of(mutation.changes.begin(), mutation.changes.end(), is_standard_isfolder_change)) {
    value::V7Value flag;
    flag.kind = value::kind::number;
    flag.number = request.is_folder ? u"1" : u"2";
    flag.text = flag.number;
    mutation.changes.emplace_back(field::LogicalFieldRef::standard_field(5), std::move(flag));
  }
  mutation.kind = mutation_kind::create;
  write_fixture_object(result, mutation, false);
}

void DbfApplicationDataProvider::apply_object_command(MutationResult& result,
                                                      const ObjectMutationRequest& request) {
  if (request.kind == mutation_kind::permanent_delete) {
    return answer(result, u"maintenance-confirmation-required",
                  u"окончательное удаление разрешено только через physical_delete");
  }
  write_fixture_object(result, request, false);
}

void DbfApplicationDataProvider::set_delete_mark(MutationResult& result,
                                                 const DeleteMarkRequest& request) {
  if (request.key.kind == u"document") {
    return answer(result, u"native-writer-required",
                  u"пометка документа должна записываться через изолированный RoZer32 writer");
  }
  ObjectMutationRequest mutation;
  mutation.key = request.key;
  mutation.expected_revision = request.expected_revision;
  mutation.kind = request.mark ? mutation_kind::set_delete_mark : mutation_kind::clear_delete_mark;
  write_fixture_object(result, mutation, false);
}

void DbfApplicationDataProvider::delete_permanently(MutationResult& result,
                                                    const PermanentDeleteRequest& request) {
  if (!request.confirmed) {
    return answer(result, u"maintenance-confirmation-required",
                  u"для окончательного удаления требуется явное подтверждение");
  }
  if (request.key.kind == u"document") {
    return answer(result, u"native-writer-required",
                  u"удаление документа должно выполняться через изолированный RoZer32 writer");
  }
  ObjectMutationRequest mutation;
  mutation.key = request.key;
  mutation.expected_revision = request.expected_revision;
  mutation.kind = mutation_kind::permanent_delete;
  write_fixture_object(result, mutation, true);
}

void DbfApplicationDataProvider::write_document_aggregate(MutationResult& result,
                                                          const DocumentMutationRequest&) {
  answer(result, u"native-writer-required",
         u"head, table, journal и cross-reference документа должны быть одной нативной "
         u"транзакцией");
}

void DbfApplicationDataProvider::execute_catalog_mutation(MutationResult& result,
                                                          const ObjectMutationRequest& request,
                                                          const ObjectMutationContext& context) {
  if (view_only_flag()) return answer(result, u"view-mode-write-forbidden", {});
  if (request.key.kind == u"document" || request.key.kind == u"journal") {
    return answer(result, u"native-writer-required",
                  u"документ, проведение и журнал должны записываться через document mutation "
                  u"boundary");
  }
  const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks();
  if (!hooks) {
    switch (request.kind) {
      case mutation_kind::create:
        return create_catalog_element(*this, result, request, context);
      case mutation_kind::save:
        return save_catalog_element(*this, result, request, context);
      case mutation_kind::set_delete_mark:
      case mutation_kind::clear_delete_mark:
        return set_own_delete_mark(*this, result, request.key, request.expected_revision,
                                   request.kind, context);
      case mutation_kind::permanent_delete:
        return delete_catalog_element_physically(*this, result, request.key,
                                                 request.expected_revision, context);
      default:
        return answer(result, u"native-writer-required",
                      u"проверенный indexed writer hook не подключён");
    }
  }
  ProviderCapabilities capabilities;
  hooks->describe_capabilities(capabilities);
  bool allowed = false;
  switch (request.kind) {
    case mutation_kind::save:
      allowed = capabilities.catalog_save;
      break;
    case mutation_kind::create:
      allowed = capabilities.catalog_create;
      break;
    case mutation_kind::set_delete_mark:
    case mutation_kind::clear_delete_mark:
      allowed = capabilities.catalog_delete_mark;
      break;
    case mutation_kind::permanent_delete:
      allowed = capabilities.catalog_physical_delete;
      break;
    default:
      break;
  }
  if (!allowed) {
    return answer(result, u"native-operation-unavailable",
                  u"подключенный writer не подтверждён для этой операции справочника");
  }
  if (!context.security_bound()) {
    return answer(result, u"security-context-required",
                  u"indexed writer требует session/principal/correlation binding");
  }
  if (!context.idempotency_bound()) {
    return answer(result, u"idempotency-required",
                  u"indexed writer требует idempotency key и request sequence");
  }
  if (request.kind != mutation_kind::create && request.expected_revision == 0) {
    return answer(result, u"revision-required",
                  u"indexed writer требует ожидаемую ревизию объекта");
  }
  ObjectMutationRequest copy = request;
  const application::MetadataObject* object = nullptr;
  if (model_) {
    for (const application::MetadataObject& candidate : model_->objects) {
      if (name_key_equals(candidate.kind, request.key.kind) &&
          candidate.id == request.key.metadata_identity) {
        object = &candidate;
      }
    }
  }
  if (object == nullptr || object->name.empty()) {
    return answer(result, u"metadata-object-name-required",
                  u"native writer требует логическое имя объекта метаданных");
  }
  copy.native_object_name = object->name;
  if (request.kind != mutation_kind::create) {
    ObjectRecord read = read_object(request.key);
    if (read.code != u"ok") {
      return answer(
          result, read.code,
          read.message.empty() ? u"объект не прочитан перед native записью" : read.message,
          read.revision);
    }
    if (read.revision != request.expected_revision) {
      return answer(result, u"revision-conflict", u"карточка была изменена другим процессом",
                    read.revision);
    }
    size_t position = read.fields.size();
    for (size_t i = 0; i < read.fields.size(); ++i) {
      const field::LogicalFieldRef& field = read.fields[i].field;
      if (field.kind == field::form::standard && field.number == 1 && field.name.empty() &&
          field.presentation.empty()) {
        position = i;
        break;
      }
    }
    if (position == read.fields.size()) {
      return answer(result, u"native-selector-unavailable",
                    u"в canonical record отсутствует код справочника", read.revision);
    }
    if (position >= read.values.size()) {
      return answer(result, u"native-selector-unavailable",
                    u"код справочника отсутствует в canonical record", read.revision);
    }
    copy.native_selector = read.values[position].stored.empty() ? read.values[position].display
                                                                : read.values[position].stored;
    if (copy.native_selector.empty()) {
      return answer(result, u"native-selector-unavailable", u"код справочника пуст", read.revision);
    }
  }
  for (FieldChange& change : copy.changes) {
    change.native_name.clear();
    const BindingEntry* entry =
        bindings_ ? bindings_->find(0, request.key.metadata_identity, change.field) : nullptr;
    if (entry != nullptr) {
      change.native_name = entry->column;
    } else if (model_ && change.field.kind == field::form::attribute &&
               !change.field.name.empty()) {
      const application::MetadataParameter* attribute =
          find_attribute_by_id(*model_, u"catalog", request.key.metadata_identity, change.field);
      if (attribute != nullptr && !attribute->table_part) change.native_name = attribute->name;
    }
  }
  hooks->on_catalog_mutation(result, copy, context);
  if (!result.ok) return;
  forget_presentations_and_write_state();
  reset_caches();
  ObjectRecord read = read_object(result.object.key);
  if (read.code == u"ok" && read.revision != 0) {
    result.revision = read.revision;
    result.object = std::move(read);
    return;
  }
  answer(result, u"committed-readback-failed",
         u"записанный native объект не найден по возвращённой identity");
  result.committed = true;
}

void DbfApplicationDataProvider::execute_document_mutation(MutationResult& result,
                                                           const DocumentMutationRequest& request,
                                                           const ObjectMutationContext& context) {
  if (request.kind == mutation_kind::post || request.kind == mutation_kind::unpost ||
      request.repost_on_write) {
    return answer(result, u"Закрыто", u"Закрыто");
  }
  if (view_only_flag()) return answer(result, u"view-mode-write-forbidden", {});
  const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks();
  if (!hooks) return write_document(*this, result, request, context);
  if (!request.deferred_header_writes.empty()) {
    return answer(result, u"document-header-write-backend-unavailable",
                  u"Отложенная запись шапки поддержана собственным writer");
  }
  ProviderCapabilities capabilities;
  hooks->describe_capabilities(capabilities);
  bool allowed = false;
  switch (request.kind) {
    case mutation_kind::save:
    case mutation_kind::create:
      allowed = capabilities.document_write || capabilities.document_posting;
      break;
    case mutation_kind::set_delete_mark:
    case mutation_kind::clear_delete_mark:
      allowed = capabilities.document_delete_mark;
      break;
    case mutation_kind::toggle_posting:
      allowed = capabilities.document_posting;
      break;
    default:
      break;  // a permanent deletion and unknown kinds never go to the native side
  }
  if (!allowed) {
    return answer(result, u"native-writer-required",
                  u"проверенный document hook не подключён для этой операции");
  }
  if (!context.security_bound()) {
    return answer(result, u"security-context-required",
                  u"document writer требует session/principal/correlation binding");
  }
  if (!context.idempotency_bound()) {
    return answer(result, u"idempotency-required",
                  u"document writer требует idempotency key и request sequence");
  }
  if (request.kind != mutation_kind::create && request.expected_revision == 0) {
    return answer(result, u"revision-required",
                  u"document writer требует ожидаемую ревизию документа");
  }
  DocumentMutationRequest copy = request;
  const application::MetadataObject* object = nullptr;
  if (model_) {
    for (const application::MetadataObject& candidate : model_->objects) {
      if (object == nullptr && name_key_equals(candidate.kind, request.key.kind) &&
          candidate.id == request.key.metadata_identity) {
        object = &candidate;
      }
    }
  }
  if (object == nullptr || object->name.empty()) {
    return answer(result, u"metadata-object-name-required",
                  u"document writer требует логическое имя объекта метаданных");
  }
  copy.native_object_name = object->name;
  if (request.kind != mutation_kind::create) {
    DocumentReadRequest read_request;
    read_request.key = request.key;
    const DocumentRead read = read_document_header_fields(read_request);
    if (read.code != u"ok") {
      return answer(
          result, read.code,
          read.message.empty() ? u"canonical aggregate документа не прочитан" : read.message,
          read.revision);
    }
    if (read.revision == 0 || read.revision != request.expected_revision) {
      return answer(result, u"revision-conflict", u"документ был изменён до native writer boundary",
                    read.revision);
    }
    const auto standard_value = [&](int32_t number) -> std::optional<std::u16string> {
      const ObjectRecord& header = read.header;
      for (size_t i = 0; i < header.fields.size() && i < header.values.size(); ++i) {
        const field::LogicalFieldRef& field = header.fields[i].field;
        if (field.kind == field::form::standard && field.number == number) {
          const FieldValue& value = header.values[i];
          return value.stored.empty() ? value.display : value.stored;
        }
      }
      return std::nullopt;
    };
    const std::optional<std::u16string> number = standard_value(7);
    const std::optional<std::u16string> date = standard_value(8);
    if (!number || !date) {
      return answer(result, u"native-selector-unavailable",
                    u"номер или дата документа отсутствуют в canonical record", read.revision);
    }
    copy.native_number = *number;
    copy.native_date = *date;
  }
  if (request.kind == mutation_kind::save || request.kind == mutation_kind::create) {
    std::u16string detail;
    if (!model_ ||
        !validate_document_line_schema(&copy, *model_, bindings_.get(), dictionary_map_, detail)) {
      return answer(
          result, u"document-line-schema-unresolved",
          u"табличная часть документа не содержит полной подтвержденной schema: " + detail);
    }
  }
  hooks->execute_document_operation(result, copy, context);
  if (result.ok) {
    forget_presentations_and_write_state();
    reset_caches();
  }
}

}  // namespace pelmora77::data
