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
  std::shared_ptr<CdxOpenFile> file;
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

CdxTagHeader CdxOpenFile::tag_header(const std::string& tag_name,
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

std::shared_ptr<CdxOpenFile> open_kept_cdx_file(const std::filesystem::path& path) {
  const std::u16string name = path.u16string();
  platform::FileId id;
  const std::optional<platform::FileInfo> info = platform::file_info(name, &id);
  std::lock_guard<std::mutex> guard(kept_mutex);
  auto& files = kept_files();
  const auto found = std::find_if(files.begin(), files.end(),
                                  [&](const KeptCdxFile& kept) { return kept.path == path; });
  if (found != files.end()) {
    if (info && found->id == id && found->info.size == info->size &&
        found->info.write_time == info->write_time) {
      files.splice(files.begin(), files, found);
      return found->file;
    }
    files.erase(found);
  }
  if (!info) refuse_open(path);
  auto handle = std::make_shared<platform::ReadOnlyFile>();
  if (!handle->open(name)) refuse_open(path);
  data::count_provider(&data::ProviderTelemetryCounters::opens);
  // The size the look-up saw may be older than the file just opened; the open handle's own size
  // bounds the reads.
  const std::optional<uint64_t> size = handle->size();
  if (!size) refuse_open(path);
  auto file = std::make_shared<CdxOpenFile>(std::move(handle), *size);
  platform::FileInfo seen = *info;
  if (*size != seen.size) seen.write_time = -1;  // changed meanwhile: the next seek reopens
  files.push_front(KeptCdxFile{path, id, seen, file});
  if (files.size() > kCdxOpenFilesKept) files.pop_back();
  return file;
}

void reset_cdx_open_files() {
  std::lock_guard<std::mutex> guard(kept_mutex);
  kept_files().clear();
}

}  // namespace pelmora77::database
