// CDX files kept open across seeks made outside a reader-cache scope, with the tag headers read
// from them, so that a seek costs one look-up of the path and the page reads of its descent. An
// entry is used only while the path still names the same file (file id, size and write time);
// anything else (a replaced, rewritten or deleted file) opens the file afresh. Handles are opened
// with delete sharing, so holding one never blocks another process's atomic replace or deletion
// of the file. Few files are kept (the most recently used); internal to the CDX code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "storage/cdx/cdx_format.h"

namespace pelmora77::database {

class CdxOpenFile {
 public:
  CdxOpenFile(std::shared_ptr<const platform::ReadOnlyFile> file, uint64_t size)
      : file_(std::move(file)), size_(size) {}

  const std::shared_ptr<const platform::ReadOnlyFile>& file() const { return file_; }
  uint64_t size() const { return size_; }

  // The tag's header, read once through `read` (which may throw; nothing is kept then).
  CdxTagHeader tag_header(const std::string& tag_name, const std::function<CdxTagHeader()>& read);

 private:
  std::shared_ptr<const platform::ReadOnlyFile> file_;
  uint64_t size_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, CdxTagHeader>> headers_;
};

inline constexpr size_t kCdxOpenFilesKept = 16;

// The kept file for the path, checked against the path's file id, size and write time, or a
// freshly opened one (counted as an open) that replaces it; throws "cannot open CDX: <path>".
std::shared_ptr<CdxOpenFile> open_kept_cdx_file(const std::filesystem::path& path);

}  // namespace pelmora77::database
