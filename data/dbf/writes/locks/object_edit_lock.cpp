// The provider's object edit lock (operation 28): one byte of the object's own DBF file (the
// catalog's table, the journal row of a document), locked through a handle of its own at an
// offset derived from the record number, far beyond any real table's end. The lock needs no
// lock file and disappears with the handle or the process; nothing is written to the table.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/identity_lookup.h"
#include "data/dbf/reads/objects/object_read.h"
#include "data/dbf/session/object_lock_lease.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

// Record r locks the byte at this limit minus (r + 1).
constexpr uint64_t kLockLimit = 0x3FFFFFCC;

ObjectLockResult refusal(std::u16string code, std::u16string message) {
  ObjectLockResult result;
  result.code = std::move(code);
  result.message = std::move(message);
  return result;
}

bool file_exists(const std::u16string& path) {
  platform::PathInfo info;
  return platform::path_info(path, &info) && info.kind == platform::PathKind::file;
}

// The 0-based record number of the object's live row, if any.
std::optional<uint32_t> live_record_number(const std::u16string& table_path,
                                           const std::string& column,
                                           const std::u16string& identity) {
  const std::filesystem::path path = database::to_fs_path(table_path);
  if (const std::optional<std::string> bytes = parse_dbf_identity(identity)) {
    const database::Table header = database::read_table(path, false);
    IdentityLookup lookup;
    std::u16string reason;
    lookup_identity_rows(lookup, table_path, header.fields, {column}, column, *bytes, &reason);
    if (lookup.ok) {
      if (lookup.record_numbers.empty()) return std::nullopt;
      return lookup.record_numbers.front();
    }
    const database::TableSelection rows =
        database::select_table_where_exact(path, {column}, column, *bytes);
    for (size_t i = 0; i < rows.table.rows.size(); ++i) {
      if (!rows.table.rows[i].deleted) return rows.record_numbers[i];
    }
    return std::nullopt;
  }
  if (identity.rfind(u"record:", 0) != 0) return std::nullopt;
  const database::Table table = database::read_table(path, true);
  const uint32_t row =
      parse_record_selector(table, identity, std::u16string(column.begin(), column.end()));
  if (row >= table.rows.size() || table.rows[row].deleted) return std::nullopt;
  return row;
}

}  // namespace

ObjectLockResult DbfApplicationDataProvider::acquire_object_lock(const ObjectKey& key) {
  const bool document = key.kind == u"document";
  if ((!document && key.kind != u"catalog") || key.metadata_identity.empty() ||
      key.object_identity.empty()) {
    return refusal(u"object-lock-identity-invalid",
                   u"Для блокировки нужна полная identity объекта");
  }
  std::u16string table_path;
  if (document) {
    table_path = dictionary_map_.journal_table;
  } else if (const std::u16string* path =
                 dictionary_map_.find_catalog_table(key.metadata_identity)) {
    table_path = *path;
  }
  if (table_path.empty() || !file_exists(table_path)) {
    return refusal(u"object-lock-storage-unavailable", u"Хранилище объекта не подтверждено");
  }
  try {
    const auto coordination = database::acquire_read_coordination_lock(base_directory_);
    const std::optional<uint32_t> record =
        live_record_number(table_path, document ? "IDDOC" : "ID", key.object_identity);
    if (!record) return refusal(u"object-lock-row-unavailable", u"Запись объекта не найдена");
    platform::OsFile handle;
    platform::FileOpenOptions options;
    options.access = platform::FileAccess::read_write;
    options.disposition = platform::FileDisposition::open_existing;
    options.random_access = true;
    if (!handle.open(table_path, options)) {
      return refusal(u"object-lock-storage-open-failed",
                     u"Не удалось открыть DBF для блокировки записи");
    }
    if (static_cast<uint64_t>(*record) + 1 > kLockLimit) {
      return refusal(u"object-lock-row-invalid", u"Номер записи DBF недопустим для блокировки");
    }
    const uint32_t offset =
        static_cast<uint32_t>(kLockLimit - (static_cast<uint64_t>(*record) + 1));
    if (!handle.lock_range(offset, 1, true)) {
      if (platform::last_error() == platform::error_lock_violation) {
        return refusal(u"object-already-open", u"Объект уже открыт для редактирования");
      }
      return refusal(u"object-lock-failed", u"Не удалось установить блокировку записи DBF");
    }
    ObjectLockResult result;
    result.ok = true;
    result.lease = std::make_shared<DbfObjectLockLease>(std::move(handle), offset);
    result.code = u"ok";
    return result;
  } catch (const std::exception& error) {
    return refusal(u"object-lock-provider-error", widen_message(error.what()));
  }
}

}  // namespace pelmora77::data
