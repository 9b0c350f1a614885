// The DBF data provider: the one implementation of the system's data interface over an opened
// information base. This header holds the provider object with its core operations (candidate
// selection scopes, capabilities, backend hooks, binding flags, cache reset, session tokens,
// read views and the completion of presentations from the cache); the list and journal reads
// and the writes add their operations beside them.
//
// Thread safety: a provider may be shared between threads. Its caches, remembered fingerprint
// and write counter are guarded by one mutex per provider; the storage generation has its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/presentation/presentation_cache.h"
#include "data/dbf/provider/application_data_provider.h"
#include "data/dbf/session/data_session.h"
#include "storage/cdx/cdx_reader_cache.h"

namespace pelmora77::database {
struct Table;
}

namespace pelmora77::data {

struct AccountAnalyticsProjection;
struct DocumentRelationMatches;
struct JournalWindowCache;
struct RelationReadCounters;
struct TableLogicalField;
class RelationLayoutCache;

struct ProviderCapabilities {
  std::u16string identifier;
  int32_t version = 2;
  std::array<bool, 20> flags{};
  std::u16string note;

  // What an attached backend confirms for catalog writes (its describe_capabilities sets them):
  // create, save, delete mark (set and clear) and physical delete.
  bool catalog_create = false;
  bool catalog_save = false;
  bool catalog_delete_mark = false;
  bool catalog_physical_delete = false;
  // What it confirms for document writes: a plain write, a write through the posting path (also
  // the posting toggle) and the delete mark.
  bool document_write = false;
  bool document_posting = false;
  bool document_delete_mark = false;

  ProviderCapabilities() { flags[17] = true; }
};

struct NativeReadbackRequest;

// The outside writer the provider hands its writes to when attached (the native worker client).
class IDataBackendHooks {
 public:
  virtual ~IDataBackendHooks() = default;
  virtual void describe_capabilities(ProviderCapabilities& capabilities) = 0;
  // Sees the plan of each read before the read proceeds.
  virtual void observe_read_plan(const DataPlan& plan) { (void)plan; }
  // Reads an object back member by member after a write it made (native_readback.h); a hook
  // without a reader answers "native-readback-unavailable".
  virtual NativeReadbackResult probe_attributes(const NativeReadbackRequest& request);
  // Writes a catalog element (the request carries the native names the provider filled); a hook
  // without a catalog writer answers "native-operation-unavailable".
  virtual void on_catalog_mutation(MutationResult& result, const ObjectMutationRequest& request,
                                   const ObjectMutationContext& context);
  // Writes a document (the request carries the native names, number, date and the confirmed line
  // schema the provider filled); a hook without a document writer answers
  // "native-operation-unavailable".
  virtual void execute_document_operation(MutationResult& result,
                                          const DocumentMutationRequest& request,
                                          const ObjectMutationContext& context);
};

class ICandidateSelectionScope {
 public:
  virtual ~ICandidateSelectionScope() = default;
};

struct ProviderReadViewLease {
  uint64_t serial = 0;
  std::u16string session_token;
  const DbfApplicationDataProvider* provider = nullptr;  // not owning
};

// Everything a provider is built from (the session's factories fill it).
struct ProviderSetup {
  std::u16string base_directory;
  DataDictionaryMap dictionary_map;
  std::u16string settings_folder;
  bool option_flag = true;             // the dictionary map is confirmed (every session provider)
  std::u16string default_object_name;  // the list a request without an id reads; may be empty
  SharedModel model;
  SharedBindings bindings;
  document_posting_handler posting_handler;
  std::shared_ptr<DbfStorageGeneration> storage_generation;  // made anew when empty
};

class DbfApplicationDataProvider;

// The journal's CDX read statistics of one unit of candidate reads on one thread; reports the
// cohort text to the thread's progress observer when it ends.
class DbfCandidateSelectionScope : public ICandidateSelectionScope {
 public:
  DbfCandidateSelectionScope(const DbfApplicationDataProvider* provider,
                             std::u16string journal_cdx_path);
  ~DbfCandidateSelectionScope() override;

  const DbfApplicationDataProvider* provider() const { return provider_; }
  const std::u16string& journal_cdx_path() const { return journal_cdx_path_; }
  // Starts the CDX statistics on the first visit of the target row.
  void count_visit();
  void count_page() { ++pages_; }
  uint32_t pages() const { return pages_; }
  bool statistics_active() const { return statistics_ != nullptr; }
  database::CdxReadCounters statistics() const;
  std::shared_ptr<const void>& row_handle() { return row_handle_; }

 private:
  const DbfApplicationDataProvider* provider_;
  std::u16string journal_cdx_path_;
  int32_t visits_ = 0;
  uint32_t pages_ = 0;
  std::shared_ptr<const void> row_handle_;
  std::unique_ptr<database::CdxReadStats> statistics_;
};

// The calling thread's open candidate selection scope, or null.
DbfCandidateSelectionScope* current_candidate_selection_scope();

// "document_candidate_cohort;active=...;pages=...;reader_hits=..." of a scope.
std::string describe_candidate_cohort(const DbfCandidateSelectionScope& scope);

// A base holding 1Zu7.MD or 1Zu7.DD as a regular file.
bool base_has_configuration_files(const std::u16string& base_directory);

struct ObjectReadCaches;

class DbfApplicationDataProvider : public IApplicationDataProvider {
 public:
  explicit DbfApplicationDataProvider(ProviderSetup setup);
  ~DbfApplicationDataProvider() override;
  DbfApplicationDataProvider(const DbfApplicationDataProvider&) = delete;
  DbfApplicationDataProvider& operator=(const DbfApplicationDataProvider&) = delete;

  const std::u16string& base_directory() const { return base_directory_; }
  const DataDictionaryMap& dictionary_map() const { return dictionary_map_; }
  const std::u16string& settings_folder() const { return settings_folder_; }
  bool option_flag() const { return option_flag_; }
  bool dictionary_confirmed() const { return option_flag_; }
  const std::u16string& default_object_name() const { return default_object_name_; }
  const SharedModel& model() const { return model_; }
  const SharedBindings& bindings() const { return bindings_; }
  const std::shared_ptr<DbfStorageGeneration>& storage_generation() const { return generation_; }
  std::shared_ptr<IDataBackendHooks> backend_hooks() const;

  // 1
  std::unique_ptr<ICandidateSelectionScope> open_candidate_selection_scope() override;
  // 2: the documents of every document kind of the configuration in one traversal of the
  // journal, kind by kind in the order of `request.document_kinds` (a kind asked twice comes
  // twice), within the period of members 19 and 20. Declines (`answered` false) with hooks, without
  // a model, for fewer than two distinct kinds, when a kind of the configuration is missing or a
  // kind is no canonical number of at most four base-36 digits, or when the journal's columns
  // differ; the caller then reads kind by kind. Answered failures: a stale read view
  // ("provider-read-view-stale-or-unavailable", "provider-read-view-generation-changed"), a kind
  // without a list schema, a missing journal ("provider-unavailable"), or the journal read's own.
  // `note` is the read's plan text.
  DocumentCandidates read_document_candidates(const RecordSelectionRequest& request,
                                              const ReadViewLease& read_view) override;
  // 3; propagates errors of the base folder scan.
  ProviderCapabilities describe_capabilities() const override;
  // 4: the session's access policy, then the data plan.
  DataPlan check_access(const DataRequest& request) override;
  // 5
  void set_backend_hooks(std::shared_ptr<IDataBackendHooks> hooks) override;
  // 6-8: list targets and schemas.
  ListTarget resolve_list_target(const std::u16string& kind, const std::u16string& id) override;
  ListSchema describe_list_schema(const std::u16string& kind, const std::u16string& id) override;
  ListSchema describe_list_storage_schema(const std::u16string& kind,
                                          const std::u16string& id) override;
  ListSchema build_list_schema(const std::u16string& kind, const std::u16string& id,
                               bool with_columns);
  // 9-11: list pages.
  DataPage read_catalog_list_page(const JournalPageRequest& request) override;
  DataPage read_account_list_page(const JournalPageRequest& request) override;
  DataPage read_journal_page(const JournalPageRequest& request) override;
  // 12, 13: object reads.
  ObjectRecord read_object_in_read_view(const ObjectKey& key,
                                        const ReadViewLease& read_view) override;
  ObjectRecord read_object(const ObjectKey& key) override;
  // 14: whether operation 16 can project every column of the table part of the document kind
  // `request.metadata_identity`: supported with "ok" (also for a kind without a table part), not
  // supported with "ok" when some column is no plain scalar or named reference, "unsupported"
  // without a model or for an unknown kind; `complete` is false only for "provider-error".
  LineSchemaAnswer describe_document_line_schema(const RecordSelectionRequest& request) override;
  // 15: which candidates refer to the document, with their journal state; never throws, every
  // failure is a result code (document_relations_read.h).
  DocumentRelationMatches match_document_relations(const value::Reference& document,
                                                   const std::vector<value::Reference>& candidates,
                                                   const ReadViewLease& read_view) override;
  // 16: the lines of one document of the kind with the asked columns, presented, in table
  // order; the owner is `options`' main condition (the line field that refers to the document,
  // with the document's reference as its typed value). Codes: "ok", "access_denied",
  // "access_policy_unresolved", "document-line-projection-unavailable",
  // "logical-field-unresolved", "provider-error" (no rows with any of them).
  LineProjection read_document_line_projection(const std::u16string& document_kind,
                                               const std::vector<field::LogicalFieldRef>& fields,
                                               const RecordSelectionRequest& options) override;
  // 17: the document reference typed by the kind of its 1SJOURN row; every failure is a code.
  JournalRowAnswer read_document_journal_row(const value::Reference& document) override;
  // 18: the column-check-waived (confirmed) flag of an attribute's binding; part 0 document
  // header, 1 document lines.
  std::optional<uint8_t> find_binding_flag(const std::u16string& identity,
                                           const field::LogicalFieldRef& field,
                                           uint8_t part) const override;
  // 19
  void reset_caches() noexcept override;
  // 20: "dbf-provider-session:<fingerprint>:<committed writes>"; clears the caches when the
  // storage fingerprint moved since the last token.
  std::u16string session_token() override;
  // 21, 22
  ReadViewLease acquire_read_view() override;
  bool is_read_view_current(const ReadViewLease& lease) override;
  // 23-25
  DocumentRead read_document_header_in_read_view(const DocumentReadRequest& request,
                                                 const ReadViewLease& read_view) override;
  DocumentRead read_document_header_fields(const DocumentReadRequest& request) override;
  NativeReadbackResult read_back_native_object(
      const ObjectKey& key, const std::vector<field::LogicalFieldRef>& fields) override;
  // 26: the reference normalized and presented from storage; absent when it is broken or
  // points nowhere.
  std::optional<value::V7Value> resolve_presentations(value::V7Value value) override;
  // 27
  std::optional<value::V7Value> complete_presentation_from_cache(
      value::V7Value value) const override;
  // 28, 29
  ObjectLockResult acquire_object_lock(const ObjectKey& key) override;
  AccountAnalytics read_account_analytics(const value::V7Value& account) override;
  // 30-36: writes.
  void create_object(MutationResult& result, const ObjectCreateRequest& request) override;
  void apply_object_command(MutationResult& result, const ObjectMutationRequest& request) override;
  void set_delete_mark(MutationResult& result, const DeleteMarkRequest& request) override;
  void delete_permanently(MutationResult& result, const PermanentDeleteRequest& request) override;
  void write_document_aggregate(MutationResult& result,
                                const DocumentMutationRequest& request) override;
  void execute_catalog_mutation(MutationResult& result, const ObjectMutationRequest& request,
                                const ObjectMutationContext& context) override;
  void execute_document_mutation(MutationResult& result, const DocumentMutationRequest& request,
                                 const ObjectMutationContext& context) override;
  // The isolated-row writer of operations 30 to 33: single catalog rows of a base without
  // 1Zu7.MD, 1Zu7.DD and CDX files, each change one transaction file moved over the table.
  void write_fixture_object(MutationResult& result, const ObjectMutationRequest& request,
                            bool maintenance_confirmed);
  // 37: each text without leading and trailing white space.
  std::vector<std::u16string> trim_names(const std::vector<std::u16string>& names) const override;

  // The last step of every page read: typed values for the cells of the page's rows, references
  // presented in one batch through the presentation cache (from storage when `resolve`), and the
  // batch's statistics appended to the page's plan text. Never fails for bad data.
  void present_list_rows(DataPage& page, const std::vector<field::LogicalFieldRef>& columns,
                         const std::u16string& list_kind, const std::u16string& list_object,
                         bool resolve);
  // The journal page's columns that member documents fill (the journal's graphs), presented
  // again per row as the attribute of the row's document kind.
  void present_document_graphs(DataPage& page, const application::JournalDefinition& journal,
                               const std::vector<field::LogicalFieldRef>& columns);
  // The record and card-schema memos of object reads (object_read.h); provider thread only.
  ObjectReadCaches& object_read_caches();

  // For the reads and writes built on this core.
  void remember_presentation(const std::u16string& token, const value::V7Value& value);
  // After a write the provider made itself: presentations and write states may be stale.
  void forget_presentations_and_write_state() noexcept;
  void count_committed_write();
  uint64_t committed_writes() const;

  // The logical fields of a document kind's header (object kind code 1) or lines (2) table,
  // remembered per kind while the table's layout is unchanged; a read planning more than 256
  // sources describes its tables without the memo.
  std::vector<TableLogicalField> relation_source_fields(const database::Table& table,
                                                        int32_t object_kind_code,
                                                        const std::u16string& kind_identity,
                                                        size_t planned_sources,
                                                        RelationReadCounters& counters);

 private:
  std::u16string base_directory_;
  DataDictionaryMap dictionary_map_;
  std::u16string settings_folder_;
  bool option_flag_ = true;
  std::u16string default_object_name_;
  SharedModel model_;
  SharedBindings bindings_;
  document_posting_handler posting_handler_;
  mutable std::mutex mutex_;  // every member below up to the generation
  std::shared_ptr<IDataBackendHooks> hooks_;
  ReferencePresentationCache presentation_cache_;
  std::u16string remembered_fingerprint_;
  uint64_t committed_writes_ = 0;
  std::map<std::u16string, std::u16string> write_state_;
  std::unique_ptr<RelationLayoutCache> relation_layouts_;  // lives as long as the provider
  std::shared_ptr<DbfStorageGeneration> generation_;
  // The journal reads' windows and saved orders; made by the first journal page.
  std::shared_ptr<JournalWindowCache> journal_windows_;
  // The typed projection of 1SACCS that account analytics answer from: read once per provider,
  // on the UI thread, without a lock; cache resets leave it.
  std::shared_ptr<AccountAnalyticsProjection> account_analytics_;
  std::shared_ptr<ObjectReadCaches> object_caches_;  // made at the first object read

  std::u16string token_text(const std::u16string& fingerprint) const;
};

}  // namespace pelmora77::data
