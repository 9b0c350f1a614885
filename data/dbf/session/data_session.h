// The opened data side of one information base: its folder, the confirmed map from metadata
// objects to their DBF tables, the tables of `1Zu7.DD`, the model as the data side sees it (the
// caller's, or a copy augmented from the dictionary), the binding registry, the document posting
// handler and the storage generation.
//
// Opening (open_data_session) brings interrupted file transactions to an end first, waiting
// while another process holds the base's write lease, reads the dictionary, confirms every
// dictionary table against its DBF file on up to four threads, fills the map and builds the
// bindings; it holds the base's read lease throughout, so no commit lands in the middle. It
// writes nothing but what recovery repairs. A failure throws and returns no session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/dbf/session/dictionary_reader.h"
#include "storage/images/data_dictionary_map.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;
class DbfApplicationDataProvider;
struct DbfStorageGeneration;
struct DocumentMutationRequest;
struct DocumentMutationWorkspace;
struct SavedOperationHeader;

using document_posting_handler = std::function<std::u16string(
    DocumentMutationRequest&, DocumentMutationWorkspace&, const SavedOperationHeader*)>;

// What the schema worker confirmed of one dictionary table.
struct SchemaConfirmation {
  enum Kind : int32_t { unconfirmed = 0, catalog = 1, document = 2, journal = 3 };
  int32_t kind = unconfirmed;
  std::u16string identifier;
  std::u16string table_path;
  std::u16string lines_path;  // documents only; may be empty
};

using SharedModel = std::shared_ptr<const application::ApplicationModel>;
using SharedBindings = std::shared_ptr<const BindingRegistry>;

class DbfApplicationDataSession {
 public:
  DbfApplicationDataSession(std::u16string base_directory, DataDictionaryMap map,
                            std::vector<DictionaryTable> tables, SharedModel model,
                            SharedBindings bindings);

  const std::u16string& base_directory() const { return base_directory_; }
  const DataDictionaryMap& dictionary_map() const { return map_; }
  const std::vector<DictionaryTable>& dictionary_tables() const { return tables_; }
  SharedModel model() const;
  SharedBindings bindings() const;
  const std::shared_ptr<DbfStorageGeneration>& storage_generation() const { return generation_; }

  // Set once by the shell before it creates providers.
  void set_document_posting_handler(document_posting_handler handler);
  document_posting_handler posting_handler() const;

  // A provider over this session's folder, map, model, bindings, handler and generation; it does
  // not keep the session.
  std::shared_ptr<DbfApplicationDataProvider> create_provider(
      const std::u16string& settings_folder) const;

  // After the application model was loaded again: the model copy is made anew against the
  // dictionary and the bindings rebuilt from it (cleared for an empty model).
  void replace_model(SharedModel model);

 private:
  std::u16string base_directory_;
  DataDictionaryMap map_;
  std::vector<DictionaryTable> tables_;
  mutable std::mutex mutex_;  // model, bindings and handler: replaced while others read them
  SharedModel model_;
  SharedBindings bindings_;
  document_posting_handler handler_;
  std::shared_ptr<DbfStorageGeneration> generation_;
};

// Throws what recovery throws, the DBF reader's error (one worker), or "DBF schema worker
// failed;table=<name>;reason=<text>" (several workers).
std::shared_ptr<DbfApplicationDataSession> open_data_session(const std::u16string& base_directory,
                                                             SharedModel model,
                                                             unsigned schema_workers);

std::shared_ptr<DbfApplicationDataProvider> open_data_provider(
    const std::u16string& base_directory, const std::u16string& settings_folder, SharedModel model);

// The steps of the opening, for the tests and the benchmark.
SharedModel augment_model_from_dictionary(SharedModel model,
                                          const std::vector<DictionaryTable>& tables);
std::u16string dictionary_object_name(const std::u16string& description, int32_t kind_code);
// The full path of the table's DBF file in the base folder; empty when the name is not ASCII or
// no single file matches.
std::u16string resolve_dictionary_table_path(const std::u16string& base_directory,
                                             const std::u16string& physical_name);
SchemaConfirmation confirm_dictionary_table(const std::u16string& base_directory,
                                            const std::vector<DictionaryTable>& tables,
                                            size_t index);
std::vector<SchemaConfirmation> confirm_dictionary_tables(
    const std::u16string& base_directory, const std::vector<DictionaryTable>& tables,
    unsigned schema_workers);
// The thread count a request gets: 2 or 4 as asked, else 1; never more than the tables.
unsigned schema_worker_threads(unsigned requested, size_t table_count);

}  // namespace pelmora77::data
