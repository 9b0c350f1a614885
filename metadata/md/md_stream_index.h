// Access to the streams of a parsed configuration file by logical path: the file read whole,
// the index of entries by normalized path, and validated lookups of required and optional
// streams. Lookups are exact (ordinal, no case folding); every failure is a
// configuration_materializer::Failure.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/compound/compound_document.h"

namespace pelmora77::configuration_materializer {

// What read_md_file needs of an opened configuration file: its size and sequential reads.
class MdFileHandle {
 public:
  virtual ~MdFileHandle() = default;
  // The file size, or nothing when it cannot be asked.
  virtual std::optional<int64_t> size() = 0;
  // Reads up to count bytes at the current position; the count read, 0 at the end, -1 on error.
  virtual int64_t read(uint8_t* buffer, uint32_t count) = 0;
};

inline constexpr int64_t kMaxMdFileSize = 2147483647;

// The whole file; "md_size_invalid" above 2,147,483,647 bytes, "md_read_failed" when it ends or
// fails before the size it reported.
std::vector<uint8_t> read_md_file(MdFileHandle& file);

// Backslashes become slashes, then leading and trailing slashes go; inner runs stay.
std::u16string normalize_logical_path(std::u16string_view path);

// Normalized path -> entry of the document, which must outlive the index. Ordered by UTF-16
// code units (std::u16string's own order).
using StreamIndex = std::map<std::u16string, const compound_document::Entry*>;

StreamIndex build_stream_index(const compound_document::Document& document);

const compound_document::Entry* lookup_stream_entry(const StreamIndex& index,
                                                    std::u16string_view path);

// The stream's bytes as a view into the document; "stream_missing" for no entry or a storage.
std::span<const uint8_t> require_stream(const StreamIndex& index, std::u16string_view path);

// A copy of the stream's bytes, nothing when the path has no entry; "stream_size_invalid" for a
// storage at that path.
std::optional<std::vector<uint8_t>> find_stream(const StreamIndex& index, std::u16string_view path);

}  // namespace pelmora77::configuration_materializer
