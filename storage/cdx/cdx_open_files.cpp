// The kept CDX files of seeks outside a reader-cache scope (cdx_open_files_internal.h): a short
// most-recently-used list guarded by one mutex; reads go through positioned reads on the shared
// handle, so threads share a kept file without sharing a file pointer.
#include "storage/cdx/cdx_open_files_internal.h"

#include <algorithm>
#include <list>
#include <stdexcept>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/os_file.h"
#include "storage/process_state.h"

namespace pelmora77::database {

namespace {

struct KeptCdxFile {
  std::filesystem::path path;
  platform::FileId id;
  platform::FileInfo info;
  CdxOpenFile file;  // without a handle where held files cannot be replaced
};

std::mutex kept_mutex;

std::list<KeptCdxFile>& kept_files() {
  static auto* files = new std::list<KeptCdxFile>();
  return *files;
}

[[noreturn]] void refuse_open(const std::filesystem::path& path) {
  throw std::runtime_error("cannot open CDX: " + path.string());
}

}  // namespace

CdxTagHeader CdxKeptTagHeaders::get(const std::string& tag_name,
                                    const std::function<CdxTagHeader()>& read) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [name, header] : headers_) {
      if (name == tag_name) return header;
    }
  }
  CdxTagHeader header = read();
  std::lock_guard<std::mutex> guard(mutex_);
  if (headers_.size() < 64) headers_.emplace_back(tag_name, header);
  return header;
}

namespace {

std::shared_ptr<const platform::ReadOnlyFile> open_cdx_handle(const std::filesystem::path& path,
                                                              uint64_t* size) {
  auto handle = std::make_shared<platform::ReadOnlyFile>();
  if (!handle->open(path.u16string())) refuse_open(path);
  data::count_provider(&data::ProviderTelemetryCounters::opens);
  const std::optional<uint64_t> measured = handle->size();
  if (!measured) refuse_open(path);
  *size = *measured;
  return handle;
}

}  // namespace

CdxOpenFile open_kept_cdx_file(const std::filesystem::path& path) {
  static const bool keep_handles = platform::held_files_can_be_replaced();
  platform::FileId id;
  const std::optional<platform::FileInfo> info = platform::file_info(path.u16string(), &id);
  std::unique_lock<std::mutex> guard(kept_mutex);
  auto& files = kept_files();
  const auto found = std::find_if(files.begin(), files.end(),
                                  [&](const KeptCdxFile& kept) { return kept.path == path; });
  if (found != files.end()) {
    if (info && found->id == id && found->info.size == info->size &&
        found->info.write_time == info->write_time) {
      files.splice(files.begin(), files, found);
      CdxOpenFile file = found->file;
      if (keep_handles) return file;
      guard.unlock();
      uint64_t size = 0;
      file.file = open_cdx_handle(path, &size);
      // The headers belong to the file the look-up saw; one that changed since is read afresh.
      if (size != file.size) file.headers = std::make_shared<CdxKeptTagHeaders>();
      file.size = size;
      return file;
    }
    files.erase(found);
  }
  if (!info) refuse_open(path);
  CdxOpenFile file;
  file.file = open_cdx_handle(path, &file.size);
  file.headers = std::make_shared<CdxKeptTagHeaders>();
  platform::FileInfo seen = *info;
  // The size the look-up saw may be older than the file just opened: the next seek reopens.
  if (file.size != seen.size) seen.write_time = -1;
  CdxOpenFile kept = file;
  if (!keep_handles) kept.file.reset();
  files.push_front(KeptCdxFile{path, id, seen, kept});
  if (files.size() > kCdxOpenFilesKept) files.pop_back();
  return file;
}

void reset_cdx_open_files() {
  std::lock_guard<std::mutex> guard(kept_mutex);
  kept_files().clear();
}

}  // namespace pelmora77::database
