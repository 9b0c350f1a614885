// Turning changed storage images into DBF and CDX page deltas and committing them together.
#include "storage/images/commit/storage_image_commit.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/profiling/phase_scope.h"
#include "core/profiling/phase_span.h"
#include "core/telemetry/cdx_table_statistics.h"
#include "core/telemetry/provider_telemetry_counters.h"
#include "core/text/text.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "platform/path_status.h"
#include "storage/cdx/cdx_delta_patcher.h"
#include "storage/images/index/cdx_lookup_cache.h"
#include "storage/images/index/cdx_tag_changes.h"
#include "storage/transaction/file_transaction.h"

namespace pelmora77::data {
namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// Measures one CDX delta for the thread's per-table statistics, when a map is installed: the
// pages and bytes the patcher counted and the time it took. The patcher counts into the
// thread's action counters, so a block of its own is installed when the thread has none.
class CdxDeltaMeasure {
 public:
  CdxDeltaMeasure() : statistics_(installed_cdx_table_statistics()) {
    if (!statistics_) return;
    counting_ = installed_provider_telemetry();
    if (!counting_) {
      counting_ = &own_counters_;
      own_scope_.emplace(own_counters_);
    }
    pages_ = counting_->cdx_pages;
    bytes_ = counting_->read_bytes;
    start_ = std::chrono::steady_clock::now();
  }

  void record(const std::string& table) {
    if (!statistics_) return;
    CdxTableStatistics& entry = (*statistics_)[table];
    entry.pages += counting_->cdx_pages - pages_;
    entry.bytes += counting_->read_bytes - bytes_;
    entry.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  CdxTableStatisticsMap* statistics_ = nullptr;
  ProviderTelemetryCounters* counting_ = nullptr;
  ProviderTelemetryCounters own_counters_;
  std::optional<ProviderCountersScope> own_scope_;
  uint64_t pages_ = 0;
  uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Adds the time the commit spends preparing its deltas to the thread's action counters (when
// it has them), whether the preparation ends in the transaction or in a failure; the
// transaction itself counts its own time.
class DeltaPreparationTimer {
 public:
  DeltaPreparationTimer() : start_(std::chrono::steady_clock::now()) {}
  ~DeltaPreparationTimer() { stop(); }
  DeltaPreparationTimer(const DeltaPreparationTimer&) = delete;
  DeltaPreparationTimer& operator=(const DeltaPreparationTimer&) = delete;

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    if (ProviderTelemetryCounters* counters = installed_provider_telemetry()) {
      counters->delta_prepare_ms +=
          static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - start_)
                                    .count());
    }
  }

 private:
  std::chrono::steady_clock::time_point start_;
  bool stopped_ = false;
};

struct LocalDate {
  int year = 1900;
  int month = 1;
  int day = 1;
};

LocalDate today() {
  static std::mutex clock_mutex;  // std::localtime shares one result between threads
  std::lock_guard<std::mutex> lock(clock_mutex);
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (!local) return {};
  return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

// A patch of the new bytes at offset, carrying the file's current bytes of the part inside it.
database::DeltaPatch patch_at(own_document_storage::Image& image, uint64_t offset,
                              std::vector<uint8_t> bytes) {
  database::DeltaPatch patch;
  patch.offset = offset;
  if (offset < image.file_size) {
    const uint64_t inside = std::min<uint64_t>(bytes.size(), image.file_size - offset);
    patch.original.resize(static_cast<size_t>(inside));
    image.read_storage_bytes(offset, patch.original.data(), patch.original.size());
  }
  patch.intended = std::move(bytes);
  return patch;
}

std::u16string file_name_of(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Paths compared with "\" and "/" alike and runs of separators as one.
std::u16string comparable_path(const std::u16string& path) {
  std::u16string result;
  for (const char16_t unit : path) {
    const bool separator = unit == u'/' || unit == u'\\';
    if (separator && !result.empty() && result.back() == u'/') continue;
    result.push_back(separator ? u'/' : unit);
  }
  return result;
}

std::u16string parent_of(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

database::DeltaJournal cdx_journal(database::CdxPatchSet patches) {
  database::DeltaJournal delta;
  delta.original_size = patches.original_size;
  delta.intended_size = patches.new_size;
  delta.patches.reserve(patches.patches.size());
  for (database::CdxPagePatch& page : patches.patches) {
    delta.patches.push_back({page.offset, std::move(page.original), std::move(page.bytes)});
  }
  return delta;
}

}  // namespace

PreparedFileDelta prepare_dbf_delta(own_document_storage::Image& image,
                                    const std::vector<own_document_storage::ChangedRow>& rows) {
  PreparedFileDelta prepared;
  prepared.path = image.path;
  database::DeltaJournal& delta = prepared.delta;
  const uint64_t width = image.record_width();
  const uint64_t header_length = image.schema.header_length;
  const uint64_t rows_end = header_length + image.row_count * width;
  delta.original_size = image.file_size;
  delta.intended_size = std::max<uint64_t>(image.file_size, rows_end + 1);

  // Bytes 1-3: the date of the last update (year since 1900, month, day); 4-7: the row count.
  const LocalDate date = today();
  std::vector<uint8_t> header(7);
  header[0] = static_cast<uint8_t>(date.year - 1900);
  header[1] = static_cast<uint8_t>(date.month);
  header[2] = static_cast<uint8_t>(date.day);
  for (int i = 0; i < 4; ++i) header[3 + i] = static_cast<uint8_t>(image.row_count >> (8 * i));
  delta.patches.push_back(patch_at(image, 1, std::move(header)));

  for (const own_document_storage::ChangedRow& row : rows) {
    const uint64_t offset = header_length + row.row * width;
    database::DeltaPatch patch =
        patch_at(image, offset, std::vector<uint8_t>(row.current, row.current + width));
    if (row.committed != nullptr && patch.original.size() == width) {
      patch.original.assign(row.committed, row.committed + width);
    }
    delta.patches.push_back(std::move(patch));
  }
  delta.patches.push_back(patch_at(image, rows_end, {0x1A}));
  database::coalesce_delta(delta);
  database::validate_delta(delta);
  return prepared;
}

void commit_storage_images(const std::u16string& root,
                           const std::vector<own_document_storage::Image*>& images,
                           StorageCommitRequest request) {
  if (request.outcome) *request.outcome = StorageCommitOutcome::untouched;
  profiling::PhaseSpan commit_span("storage.commit-images");
  auto prepare_span = std::make_unique<profiling::PhaseSpan>("storage.prepare-delta-batch");
  DeltaPreparationTimer preparation;
  std::vector<std::u16string> targets;
  std::vector<PreparedFileDelta> prepared;
  for (own_document_storage::Image* image : images) {
    if (!image || !image->modified) continue;
    const std::vector<own_document_storage::ChangedRow> rows = image->changed_rows();
    if (rows.empty()) continue;
    if (request.stage) *request.stage = "index:" + utf16_to_utf8(file_name_of(image->path));
    const std::u16string cdx = image->cdx_path();
    platform::PathInfo info;
    if (!platform::path_info(cdx, &info)) {
      throw std::filesystem::filesystem_error(
          "storage index availability check failed", std::filesystem::path(cdx),
          std::error_code(static_cast<int>(platform::last_error()), std::system_category()));
    }
    if (info.kind == platform::PathKind::missing) fail("storage index is missing");
    bool tag_changed = false;
    CdxDeltaMeasure measure;
    database::CdxPatchSet patches =
        database::patch_cdx(std::filesystem::path(cdx), [&](const database::CdxTagMetadata& tag) {
          database::CdxTagChanges changes = produce_tag_changes(*image, rows, tag);
          if (!changes.removals.empty() || !changes.insertions.empty()) tag_changed = true;
          return changes;
        });
    if (tag_changed) {
      measure.record(utf16_to_utf8(std::filesystem::path(image->path).stem().u16string()));
      targets.push_back(cdx);
      prepared.push_back({cdx, cdx_journal(std::move(patches))});
    }
    targets.push_back(image->path);
    prepared.push_back(prepare_dbf_delta(*image, rows));
  }
  if (prepared.empty() && request.service_files.empty()) return;
  targets.insert(targets.end(), request.extra_targets.begin(), request.extra_targets.end());

  std::vector<bool> existing(request.service_files.size(), false);
  for (size_t i = 0; i < request.service_files.size(); ++i) {
    const ServiceFileChange& change = request.service_files[i];
    if (change.path.empty()) fail("service file path is empty");
    if (change.mode == ServiceFileMode::write) {
      const std::u16string parent = parent_of(change.path);
      if (!parent.empty() && !platform::create_folders(parent)) {
        fail("service file directory is unavailable");
      }
    }
    platform::PathInfo info;
    if (!platform::path_info(change.path, &info)) fail("service file availability check failed");
    if (info.kind != platform::PathKind::missing) {
      existing[i] = true;
      targets.push_back(change.path);
    }
  }
  prepare_span.reset();
  preparation.stop();
  if (request.holder) request.holder->reset();

  profiling::PhaseSpan transaction_span("storage.transaction");
  if (request.stage) *request.stage = "commit";
  database::FileTransaction transaction(root, targets,
                                        static_cast<database::CommitMode>(request.transaction_mode),
                                        database::LockMode::shared);
  for (PreparedFileDelta& delta : prepared) {
    transaction.stage_delta(delta.path, std::move(delta.delta));
  }
  for (size_t i = 0; i < request.service_files.size(); ++i) {
    ServiceFileChange& change = request.service_files[i];
    if (change.mode == ServiceFileMode::remove) {
      if (existing[i]) transaction.stage_deletion(change.path);
    } else if (existing[i]) {
      transaction.stage_image(change.path, std::move(change.content));
    } else {
      transaction.create_file(change.path, std::move(change.content));
    }
  }
  if (request.callback) transaction.add_commit_check(request.callback);
  profiling::PhaseScope phase("persistence");
  if (request.invalidate_cache) request.invalidate_cache();
  try {
    transaction.commit();
  } catch (...) {
    if (request.outcome && transaction.targets_changed()) {
      *request.outcome = StorageCommitOutcome::restored;
    }
    throw;
  }
  if (request.outcome) *request.outcome = StorageCommitOutcome::committed;
  phase.switch_phase("result_readback");
  for (const PreparedFileDelta& delta : prepared) {
    const std::u16string& path = delta.path;
    if (path.size() >= 4 && comparable_path(path.substr(path.size() - 4)) == u".CDX") {
      forget_cdx_cache(path);
    }
  }
}

}  // namespace pelmora77::data
