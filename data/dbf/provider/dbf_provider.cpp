// The provider object core: construction, candidate selection scopes, capabilities, backend
// hooks, binding flags, cache reset, session tokens, read views and cached presentations.
#include "data/dbf/provider/dbf_provider.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/reads/relations/relation_layout_cache.h"
#include "data/dbf/reads/relations/relation_source_passes.h"
#include "data/dbf/values/dbf_identity.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "storage/images/storage_generation.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

namespace fs = std::filesystem;

thread_local DbfCandidateSelectionScope* current_scope = nullptr;
std::atomic<uint64_t> next_lease_serial{1};

bool is_regular_file(const std::u16string& path) { return platform::file_info(path).has_value(); }

bool folder_holds_cdx(const std::u16string& base_directory) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(base_directory, &entries)) {
    database::throw_system_failure("list_folder");
  }
  for (const platform::FolderEntry& entry : entries) {
    if (entry.kind != platform::PathKind::file) continue;
    std::u16string name = entry.name;
    const size_t colon = name.find(u':');
    if (colon != std::u16string::npos) name.resize(colon);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && to_upper_wide(name.substr(dot)) == u".CDX") return true;
  }
  return false;
}

}  // namespace

DbfCandidateSelectionScope::DbfCandidateSelectionScope(const DbfApplicationDataProvider* provider,
                                                       std::u16string journal_cdx_path)
    : provider_(provider), journal_cdx_path_(std::move(journal_cdx_path)) {}

DbfCandidateSelectionScope::~DbfCandidateSelectionScope() {
  const bool report = profiling::thread_runtime_state().progress_observer != nullptr;
  const std::string text = report ? describe_candidate_cohort(*this) : std::string();
  if (statistics_) statistics_->close();
  statistics_.reset();
  row_handle_.reset();
  if (current_scope == this) current_scope = nullptr;
  if (profiling::OperationProgressObserver* observer =
          profiling::thread_runtime_state().progress_observer) {
    observer->on_stage(text.c_str());
  }
}

void DbfCandidateSelectionScope::count_visit() {
  if (++visits_ == 1 && !statistics_) statistics_ = std::make_unique<database::CdxReadStats>();
}

database::CdxReadCounters DbfCandidateSelectionScope::statistics() const {
  return statistics_ ? statistics_->counters() : database::CdxReadCounters{};
}

DbfCandidateSelectionScope* current_candidate_selection_scope() { return current_scope; }

bool base_has_configuration_files(const std::u16string& base_directory) {
  const fs::path base = database::to_fs_path(base_directory);
  return is_regular_file(database::from_fs_path(base / "1Zu7.MD")) ||
         is_regular_file(database::from_fs_path(base / "1Zu7.DD"));
}

DbfApplicationDataProvider::DbfApplicationDataProvider(ProviderSetup setup)
    : base_directory_(std::move(setup.base_directory)),
      dictionary_map_(std::move(setup.dictionary_map)),
      settings_folder_(std::move(setup.settings_folder)),
      option_flag_(setup.option_flag),
      default_object_name_(std::move(setup.default_object_name)),
      model_(std::move(setup.model)),
      bindings_(std::move(setup.bindings)),
      posting_handler_(std::move(setup.posting_handler)),
      relation_layouts_(std::make_unique<RelationLayoutCache>()),
      generation_(std::move(setup.storage_generation)) {
  if (!generation_) generation_ = DbfStorageGeneration::create(base_directory_, dictionary_map_);
}

DbfApplicationDataProvider::~DbfApplicationDataProvider() = default;

std::unique_ptr<ICandidateSelectionScope>
DbfApplicationDataProvider::open_candidate_selection_scope() {
  if (current_scope != nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hooks_) return nullptr;
  }
  if (dictionary_map_.journal_table.empty() || !generation_ || !generation_->sources_in_folder) {
    return nullptr;
  }
  fs::path cdx = database::to_fs_path(dictionary_map_.journal_table);
  cdx.replace_extension(".CDX");
  auto scope = std::make_unique<DbfCandidateSelectionScope>(this, database::from_fs_path(cdx));
  current_scope = scope.get();
  return scope;
}

ProviderCapabilities DbfApplicationDataProvider::describe_capabilities() const {
  ProviderCapabilities result;
  result.identifier = u"dbf-logical-reader-v2";
  result.version = 2;
  for (size_t flag : {0, 1, 2, 4, 5, 6, 17, 19}) result.flags[flag] = true;
  result.flags[3] = !dictionary_map_.journal_table.empty();
  result.note =
      u"1Zu7.DD T= mapping plus bounded DBF reader; writes only isolated non-indexed "
      u"fixtures";
  const bool has_cdx = folder_holds_cdx(base_directory_);
  const bool configured = base_has_configuration_files(base_directory_);
  result.flags[7] = !configured && !has_cdx;
  std::shared_ptr<IDataBackendHooks> hooks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hooks = hooks_;
  }
  if (!hooks && has_cdx && configured) {
    result.identifier = u"dbf-own-storage-v2";
    result.flags[8] = true;
    result.flags[14] = true;
    result.flags[13] = static_cast<bool>(posting_handler_);
    result.note = posting_handler_
                      ? u"own document save, post and unpost with module execution and the "
                        u"DBF/CDX commit"
                      : u"own unposted document create and update in one DBF/CDX aggregate "
                        u"transaction; no posting handler is bound";
  }
  if (hooks) {
    ProviderCapabilities backend;
    hooks->describe_capabilities(backend);
    for (size_t flag = 8; flag <= 15; ++flag) result.flags[flag] = backend.flags[flag];
    result.flags[18] = backend.flags[18];
  }
  return result;
}

std::shared_ptr<IDataBackendHooks> DbfApplicationDataProvider::backend_hooks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hooks_;
}

void DbfApplicationDataProvider::set_backend_hooks(std::shared_ptr<IDataBackendHooks> hooks) {
  std::shared_ptr<IDataBackendHooks> previous;
  std::lock_guard<std::mutex> lock(mutex_);
  previous = std::move(hooks_);
  hooks_ = std::move(hooks);
}

std::optional<uint8_t> DbfApplicationDataProvider::find_binding_flag(
    const std::u16string& identity, const field::LogicalFieldRef& field, uint8_t part) const {
  if (field.kind != field::form::attribute || identity.empty() || !bindings_) return std::nullopt;
  const BindingEntry* entry = bindings_->find(part + 1, identity, field);
  if (entry == nullptr) return std::nullopt;
  return static_cast<uint8_t>(entry->confirmed ? 1 : 0);
}

void DbfApplicationDataProvider::reset_caches() noexcept {
  if (generation_) {
    std::lock_guard<std::mutex> lock(generation_->mutex);
    ++generation_->epoch;
    generation_->drop_raw_snapshots_locked();
    generation_->dirty = true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  write_state_.clear();
  remembered_fingerprint_.clear();
  presentation_cache_.clear();
  journal_windows_.reset();
  object_caches_.reset();
}

void DbfApplicationDataProvider::forget_presentations_and_write_state() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  presentation_cache_.clear();
  write_state_.clear();
}

std::u16string DbfApplicationDataProvider::token_text(const std::u16string& fingerprint) const {
  return u"dbf-provider-session:" + fingerprint + u":" +
         decimal_text(static_cast<int64_t>(committed_writes_));
}

std::u16string DbfApplicationDataProvider::session_token() {
  const std::u16string fingerprint = generation_ ? generation_->current_fingerprint() : u"";
  std::lock_guard<std::mutex> lock(mutex_);
  if (fingerprint != remembered_fingerprint_) {
    presentation_cache_.clear();
    write_state_.clear();
    remembered_fingerprint_ = fingerprint;
  }
  return token_text(fingerprint);
}

std::shared_ptr<ProviderReadViewLease> DbfApplicationDataProvider::acquire_read_view() {
  auto lease = std::make_shared<ProviderReadViewLease>();
  lease->session_token = session_token();
  lease->serial = next_lease_serial.fetch_add(1);
  lease->provider = this;
  return lease;
}

bool DbfApplicationDataProvider::is_read_view_current(
    const std::shared_ptr<ProviderReadViewLease>& lease) {
  if (!lease || lease->serial == 0 || lease->provider != this || lease->session_token.empty()) {
    return false;
  }
  return lease->session_token == session_token();
}

std::optional<value::V7Value> DbfApplicationDataProvider::complete_presentation_from_cache(
    value::V7Value value) const {
  if (!value.holds_well_formed_reference()) return std::nullopt;
  value::Reference& reference = value.reference;
  if (reference.identity_mode == value::identity_mode::storage &&
      reference.storage.compare(0, 7, u"dbf-id:") == 0) {
    const std::optional<std::string> bytes = parse_dbf_identity(reference.storage);
    if (!bytes) return std::nullopt;
    reference.storage = make_dbf_identity(*bytes);
  }
  if (value.presentation.resolved) return value;
  std::lock_guard<std::mutex> lock(mutex_);
  const std::u16string token =
      remembered_fingerprint_.empty() ? std::u16string() : token_text(remembered_fingerprint_);
  const value::Presentation* found = presentation_cache_.find(token, value.kind, reference);
  if (found == nullptr) return std::nullopt;
  value.presentation = *found;
  return value;
}

void DbfApplicationDataProvider::remember_presentation(const std::u16string& token,
                                                       const value::V7Value& value) {
  if (!value.holds_well_formed_reference()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  presentation_cache_.store(token, value.kind, value.reference, value.presentation);
}

void DbfApplicationDataProvider::count_committed_write() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++committed_writes_;
}

uint64_t DbfApplicationDataProvider::committed_writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return committed_writes_;
}

std::string describe_candidate_cohort(const DbfCandidateSelectionScope& scope) {
  const database::CdxReadCounters stats = scope.statistics();
  std::string text = "document_candidate_cohort;active=";
  text += scope.statistics_active() ? "1" : "0";
  text += ";pages=" + std::to_string(scope.pages());
  const std::pair<const char*, uint64_t> items[] = {
      {";reader_hits=", stats.reader_hits},
      {";reader_misses=", stats.reader_misses},
      {";reader_opens=", stats.reader_opens},
      {";node_hits=", stats.node_hits},
      {";node_misses=", stats.node_misses},
      {";admission_misses=", stats.admission_misses},
      {";reader_releases=", stats.reader_releases},
      {";node_admission_misses=", stats.node_admission_misses}};
  for (const auto& [name, count] : items) text += name + std::to_string(count);
  return text;
}

}  // namespace pelmora77::data
