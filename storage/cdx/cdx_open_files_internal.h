// CDX files of seeks made outside a reader-cache scope: the tag headers read from each file are
// kept, and so is its open handle where the platform lets a held file be replaced, so that a seek
// costs one look-up of the path and the page reads of its descent. An entry is used only while
// the path still names the same file (file id, size and write time); anything else (a replaced,
// rewritten or deleted file) reads the file afresh. Windows refuses to replace a file, or to make
// one again under a deleted one's name, while any handle of it is open, so there the handle is
// opened for each seek and only the headers are kept. Few files are kept (the most recently
// used); internal to the CDX code.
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

// The tag headers read from one file, shared by the seeks that use it.
class CdxKeptTagHeaders {
 public:
  // The tag's header, read once through `read` (which may throw; nothing is kept then).
  CdxTagHeader get(const std::string& tag_name, const std::function<CdxTagHeader()>& read);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, CdxTagHeader>> headers_;
};

struct CdxOpenFile {
  std::shared_ptr<const platform::ReadOnlyFile> file;
  uint64_t size = 0;
  std::shared_ptr<CdxKeptTagHeaders> headers;
};

inline constexpr size_t kCdxOpenFilesKept = 16;

// The file for the path with its kept headers, checked against the path's file id, size and
// write time; a file opened here is counted as an open. Throws "cannot open CDX: <path>".
CdxOpenFile open_kept_cdx_file(const std::filesystem::path& path);

}  // namespace pelmora77::database
