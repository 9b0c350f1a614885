// Opening a data session: recovery, the dictionary, the model copy, the DBF schema workers, the
// data dictionary map, the catalog fallback and the bindings.
#include "data/dbf/session/data_session.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"
#include "platform/file_system.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/ib_files.h"
#include "storage/images/storage_generation.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

std::u16string join_path(const std::u16string& folder, const std::u16string& name) {
  return database::from_fs_path(database::to_fs_path(folder) / database::to_fs_path(name));
}

// The base folder's DBF files by upper-cased name, listed once per opening: resolving each table
// through its own folder listing made the opening quadratic in the number of tables. A name not
// found in the folder itself goes to the storage resolver, which also searches below it.
class TablePaths {
 public:
  explicit TablePaths(std::u16string base_directory) : base_(std::move(base_directory)) {
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(base_, &entries)) return;
    listed_ = true;
    for (const platform::FolderEntry& entry : entries) {
      if (entry.kind != platform::PathKind::file) continue;
      const std::string name = text::ascii_from_wide(to_upper_wide(entry.name));
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".DBF") != 0) continue;
      first_.emplace(name, join_path(base_, entry.name));  // the first in folder order wins
    }
  }

  std::u16string resolve(const std::u16string& physical_name) const {
    const std::string ascii = text::ascii_from_wide(physical_name);
    if (ascii.empty()) return {};
    if (listed_ && ascii.find("..") == std::string::npos &&
        ascii.find_first_of("/\\") == std::string::npos) {
      std::string expected = text::ascii_from_wide(to_upper_wide(physical_name));
      if (expected.size() < 4 || expected.compare(expected.size() - 4, 4, ".DBF") != 0) {
        expected += ".DBF";
      }
      const auto found = first_.find(expected);
      if (found != first_.end()) return found->second;
    }
    return resolve_dictionary_table_path(base_, physical_name);
  }

 private:
  std::u16string base_;
  bool listed_ = false;
  std::unordered_map<std::string, std::u16string> first_;
};

bool table_has_fields(const std::u16string& path, std::initializer_list<const char16_t*> names) {
  const database::Table table = database::read_table(database::to_fs_path(path), false);
  for (const char16_t* name : names) {
    if (find_dbf_field(table.fields, name) < 0) return false;
  }
  return true;
}

bool listed_in_dictionary(const std::vector<DictionaryTable>& tables, const std::u16string& name) {
  for (const DictionaryTable& table : tables) {
    if (table.name == name) return true;
  }
  return false;
}

DataDictionaryMap fill_dictionary_map(const std::vector<SchemaConfirmation>& confirmations) {
  DataDictionaryMap map;
  for (const SchemaConfirmation& confirmation : confirmations) {
    switch (confirmation.kind) {
      case SchemaConfirmation::catalog:
        if (!confirmation.identifier.empty() && !confirmation.table_path.empty()) {
          map.catalog_tables[confirmation.identifier] = confirmation.table_path;
        }
        break;
      case SchemaConfirmation::document:
        if (confirmation.identifier.empty()) break;
        if (!confirmation.table_path.empty()) {
          map.document_tables[confirmation.identifier] = confirmation.table_path;
        }
        if (!confirmation.lines_path.empty()) {
          map.document_line_tables[confirmation.identifier] = confirmation.lines_path;
        }
        break;
      case SchemaConfirmation::journal:
        if (!confirmation.table_path.empty()) map.journal_table = confirmation.table_path;
        break;
      default:
        break;
    }
  }
  return map;
}

// Model catalogs the dictionary did not confirm by identifier, found by their description.
void add_catalog_fallbacks(const TablePaths& paths, const application::ApplicationModel& model,
                           const std::vector<DictionaryTable>& tables, DataDictionaryMap& map) {
  for (const application::MetadataObject& object : model.objects) {
    if (!name_key_equals(object.kind, u"catalog") || object.id.empty() || object.name.empty() ||
        map.catalog_tables.count(object.id) != 0) {
      continue;
    }
    const DictionaryTable* table =
        find_dd_table(tables, object_kind::catalog, object.id, &object.name);
    if (table == nullptr) continue;
    const std::u16string path = paths.resolve(table->name);
    if (path.empty()) continue;
    // A table that cannot be read leaves its catalog unmapped; the session still opens.
    try {
      if (table_has_fields(path, {u"ID"})) map.catalog_tables[object.id] = path;
    } catch (const std::exception&) {
      continue;
    }
  }
}

struct WorkerFailure {
  std::exception_ptr error;
  size_t table = 0;
};

std::string describe_exception(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

unsigned schema_worker_threads(unsigned requested, size_t table_count) {
  unsigned threads = requested == 2 || requested == 4 ? requested : 1;
  const size_t tables = table_count == 0 ? 1 : table_count;
  if (threads > tables) threads = static_cast<unsigned>(tables);
  return threads;
}

std::u16string resolve_dictionary_table_path(const std::u16string& base_directory,
                                             const std::u16string& physical_name) {
  const std::string ascii = text::ascii_from_wide(physical_name);
  if (ascii.empty()) return {};
  try {
    return database::from_fs_path(
        database::resolve_dbf_table_path(database::to_fs_path(base_directory), ascii));
  } catch (...) {
    // Missing, ambiguous or unreadable: the table is simply not confirmed.
    return {};
  }
}

namespace {

SchemaConfirmation confirm_table(const TablePaths& paths,
                                 const std::vector<DictionaryTable>& tables, size_t index) {
  const DictionaryTable& table = tables[index];
  SchemaConfirmation result;
  switch (table.kind) {
    case table_kind::catalog: {
      if (table.object_id.empty()) break;
      const std::u16string path = paths.resolve(table.name);
      if (path.empty() || !table_has_fields(path, {u"ID"})) break;
      result = {SchemaConfirmation::catalog, table.object_id, path, {}};
      break;
    }
    case table_kind::document: {
      if (table.object_id.empty()) break;
      const std::u16string path = paths.resolve(table.name);
      if (path.empty()) break;
      std::u16string lines_path;
      if (!table.lines_table.empty()) {
        lines_path = paths.resolve(table.lines_table);
      }
      if (!table_has_fields(path, {u"IDDOC"})) break;
      if (!lines_path.empty() && !(listed_in_dictionary(tables, table.lines_table) &&
                                   table_has_fields(lines_path, {u"IDDOC", u"LINENO"}))) {
        lines_path.clear();
      }
      result = {SchemaConfirmation::document, table.object_id, path, lines_path};
      break;
    }
    case table_kind::journal: {
      const std::u16string path = paths.resolve(table.name);
      if (path.empty() || !table_has_fields(path, {u"IDDOC", u"IDDOCDEF"})) break;
      result = {SchemaConfirmation::journal, {}, path, {}};
      break;
    }
    default:
      break;
  }
  return result;
}

std::vector<SchemaConfirmation> confirm_tables(const TablePaths& paths,
                                               const std::vector<DictionaryTable>& tables,
                                               unsigned schema_workers) {
  std::vector<SchemaConfirmation> results(tables.size());
  const unsigned threads = schema_worker_threads(schema_workers, tables.size());
  if (threads == 1) {
    for (size_t index = 0; index < tables.size(); ++index) {
      results[index] = confirm_table(paths, tables, index);
    }
    return results;
  }
  std::atomic<size_t> next{0};
  std::vector<WorkerFailure> failures(threads);
  const auto run_schema_worker = [&](WorkerFailure& failure) {
    for (;;) {
      const size_t index = next.fetch_add(1);
      if (index >= tables.size()) return;
      try {
        results[index] = confirm_table(paths, tables, index);
      } catch (...) {
        failure = {std::current_exception(), index};
        return;
      }
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads);
  try {
    for (unsigned thread = 0; thread < threads; ++thread) {
      workers.emplace_back(run_schema_worker, std::ref(failures[thread]));
    }
  } catch (...) {
    // A thread that cannot start ends the opening, after the ones already started are done.
    next.store(tables.size());
    for (std::thread& worker : workers) worker.join();
    throw;
  }
  for (std::thread& worker : workers) worker.join();
  for (const WorkerFailure& failure : failures) {
    if (!failure.error) continue;
    throw std::runtime_error(
        "DBF schema worker failed;table=" + utf16_to_utf8(tables[failure.table].name) +
        ";reason=" + describe_exception(failure.error));
  }
  return results;
}

}  // namespace

SchemaConfirmation confirm_dictionary_table(const std::u16string& base_directory,
                                            const std::vector<DictionaryTable>& tables,
                                            size_t index) {
  return confirm_table(TablePaths(base_directory), tables, index);
}

std::vector<SchemaConfirmation> confirm_dictionary_tables(
    const std::u16string& base_directory, const std::vector<DictionaryTable>& tables,
    unsigned schema_workers) {
  return confirm_tables(TablePaths(base_directory), tables, schema_workers);
}

std::u16string dictionary_object_name(const std::u16string& description, int32_t kind_code) {
  const std::u16string folded = fold_name_text(description);
  const std::u16string_view word =
      kind_code == table_kind::catalog ? std::u16string_view(u"справочник") : u"документ";
  if (folded.size() > word.size() && std::u16string_view(folded).substr(0, word.size()) == word) {
    const char16_t next = folded[word.size()];
    if (next == u' ' || (next >= 0x09 && next <= 0x0D) || next == 0xA0) {
      return trim_white_space(folded.substr(word.size()));
    }
  }
  return trim_white_space(folded);
}

SharedModel augment_model_from_dictionary(SharedModel model,
                                          const std::vector<DictionaryTable>& tables) {
  if (!model) return model;
  std::shared_ptr<application::ApplicationModel> copy;
  for (const DictionaryTable& table : tables) {
    if ((table.kind != table_kind::catalog && table.kind != table_kind::document) ||
        table.object_id.empty() || table.description.empty()) {
      continue;
    }
    const std::u16string kind_word = table.kind == table_kind::catalog ? u"catalog" : u"document";
    const application::ApplicationModel& current = copy ? *copy : *model;
    if (current.find_object(kind_word, table.object_id) != nullptr) continue;
    const std::u16string name = dictionary_object_name(table.description, table.kind);
    if (name.empty()) continue;
    const application::MetadataObject* match = nullptr;
    size_t matches = 0;
    for (const application::MetadataObject& object : model->objects) {
      if (!name_key_equals(object.kind, kind_word) || !folded_name_equals(object.name, name)) {
        continue;
      }
      match = &object;
      ++matches;
    }
    if (matches != 1) continue;
    application::MetadataObject alias = *match;
    alias.id = table.object_id;
    if (!copy) copy = std::make_shared<application::ApplicationModel>(*model);
    copy->objects.push_back(std::move(alias));
  }
  if (copy) return copy;
  return model;
}

DbfApplicationDataSession::DbfApplicationDataSession(std::u16string base_directory,
                                                     DataDictionaryMap map,
                                                     std::vector<DictionaryTable> tables,
                                                     SharedModel model, SharedBindings bindings)
    : base_directory_(std::move(base_directory)),
      map_(std::move(map)),
      tables_(std::move(tables)),
      model_(std::move(model)),
      bindings_(std::move(bindings)),
      generation_(DbfStorageGeneration::create(base_directory_, map_)) {}

SharedModel DbfApplicationDataSession::model() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_;
}

SharedBindings DbfApplicationDataSession::bindings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bindings_;
}

void DbfApplicationDataSession::set_document_posting_handler(document_posting_handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

document_posting_handler DbfApplicationDataSession::posting_handler() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handler_;
}

void DbfApplicationDataSession::replace_model(SharedModel model) {
  SharedModel copy = augment_model_from_dictionary(std::move(model), tables_);
  SharedBindings bindings;
  if (copy)
    bindings = std::make_shared<const BindingRegistry>(build_binding_routes(*copy, tables_));
  std::lock_guard<std::mutex> lock(mutex_);
  model_ = std::move(copy);
  bindings_ = std::move(bindings);
}

std::shared_ptr<DbfApplicationDataProvider> DbfApplicationDataSession::create_provider(
    const std::u16string& settings_folder) const {
  ProviderSetup setup;
  setup.base_directory = base_directory_;
  setup.dictionary_map = map_;
  setup.settings_folder = settings_folder;
  setup.option_flag = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    setup.model = model_;
    setup.bindings = bindings_;
    setup.posting_handler = handler_;
  }
  setup.storage_generation = generation_;
  return std::make_shared<DbfApplicationDataProvider>(std::move(setup));
}

std::shared_ptr<DbfApplicationDataSession> open_data_session(const std::u16string& base_directory,
                                                             SharedModel model,
                                                             unsigned schema_workers) {
  // Admission as a reader brings journals left by a killed writer to an end first and waits
  // (under the contention retry) while another process commits; holding it keeps commits out
  // until the session has read what it needs.
  const auto read_lease = database::acquire_read_coordination_lock(base_directory);
  std::vector<DictionaryTable> tables = build_table_layouts(join_path(base_directory, u"1Zu7.DD"));
  SharedModel session_model = augment_model_from_dictionary(std::move(model), tables);
  const TablePaths paths(base_directory);
  const std::vector<SchemaConfirmation> confirmations =
      confirm_tables(paths, tables, schema_workers);
  DataDictionaryMap map = fill_dictionary_map(confirmations);
  SharedBindings bindings;
  if (session_model) {
    add_catalog_fallbacks(paths, *session_model, tables, map);
    bindings =
        std::make_shared<const BindingRegistry>(build_binding_routes(*session_model, tables));
  }
  return std::shared_ptr<DbfApplicationDataSession>(
      new DbfApplicationDataSession(base_directory, std::move(map), std::move(tables),
                                    std::move(session_model), std::move(bindings)));
}

std::shared_ptr<DbfApplicationDataProvider> open_data_provider(
    const std::u16string& base_directory, const std::u16string& settings_folder,
    SharedModel model) {
  return open_data_session(base_directory, std::move(model), 4)->create_provider(settings_folder);
}

}  // namespace pelmora77::data
