// The strict in-memory reader of compound files (structured storage, versions 3 and 4): the
// configuration file and objects embedded in table documents are parsed with it.
//
// parse() validates the header, the allocation tables, the directory tree and every stream chain
// and reports the first defect as one stable code; it never throws and returns nothing partial.
// The document owns copies of all stream bytes and does not refer to the input afterwards; each
// stream also says where its bytes lie in the file, so that a reader can fetch a range of it
// again from the file without parsing it anew.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::compound_document {

using ClassId = std::array<uint8_t, 16>;

inline constexpr uint8_t kStorageEntry = 1;
inline constexpr uint8_t kStreamEntry = 2;
inline constexpr uint8_t kRootEntry = 5;

// A run of a stream's bytes in the file: length bytes at the file offset.
struct Extent {
  uint64_t offset = 0;
  uint64_t length = 0;
};

struct Entry {
  uint32_t index = 0;   // position of the record in the directory
  uint8_t type = 0;     // kStorageEntry, kStreamEntry or kRootEntry
  std::u16string name;  // as stored, without the terminator
  std::u16string path;  // "/" for the root, "/Name", "/Storage/Name" below it
  uint64_t size = 0;    // as stored (for the root: the mini stream's size)
  ClassId clsid{};
  std::vector<uint8_t> data;  // streams only: exactly size bytes
  // Streams only: where the size bytes lie in the file, in stream order, adjacent runs merged
  // (sectors of the file, or mini sectors inside the mini stream's sectors).
  std::vector<Extent> extents;
};

struct Document {
  uint32_t sector_size = 0;
  uint32_t mini_sector_size = 0;
  uint32_t mini_stream_cutoff = 0;
  ClassId root_clsid{};
  std::vector<Entry> entries;  // allocated entries in directory order, the root first
};

struct ParseResult {
  bool ok = false;
  std::string code;  // "ok" or a "compound-document-..." code
  Document document;
};

ParseResult parse(const std::vector<uint8_t>& bytes);

}  // namespace pelmora77::compound_document
