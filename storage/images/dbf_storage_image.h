// The provider's working image of one DBF table file: the mapped file, its schema, the offset of
// every field in a record, the usable row count and the raw header. Every own write of the
// provider and several reads go through an image: committed rows are read page by page from the
// mapped file, and changed or appended rows are kept as overlays until one file transaction
// commits them. The file never changes while an image lives.
//
// The mapped file opens the table shared with every other reader and writer and maps files of
// up to 64 MiB into memory; larger files (or a refused mapping) are read with positioned reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file.h"
#include "platform/file_view.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data::own_document_storage {

// Files up to this size are read through a memory view.
inline constexpr uint64_t max_mapped_dbf_bytes = 67'108'864;

// One open table file, shared by the images that read it.
class MappedDbfFile {
 public:
  MappedDbfFile() = default;
  MappedDbfFile(const MappedDbfFile&) = delete;
  MappedDbfFile& operator=(const MappedDbfFile&) = delete;

  // Copies bytes of the file as it was opened. Throws "DBF read outside storage image" past
  // the size recorded at opening, and "cannot read DBF storage file" when the read fails.
  void read(uint64_t offset, void* buffer, size_t length) const;
  bool has_view() const { return view.data() != nullptr; }

  database::Table schema;  // the header, without rows
  int64_t revision = 0;    // last write time when opened
  uint64_t size = 0;       // file size when opened
  platform::ReadOnlyFile file;
  platform::ReadOnlyFileView view;  // empty when the file was not mapped
};

// Opens and, up to 64 MiB, maps the table file and reads its schema. Throws
// "cannot map DBF storage file" (size unknown or 0), "cannot stat DBF storage revision",
// "cannot open mapped DBF storage file" and the table reader's failures.
std::shared_ptr<MappedDbfFile> open_mapped_dbf_file(const std::u16string& path);

struct Image {
  // Bytes of the table file at an offset. Throws "DBF read outside storage image" and
  // "cannot read DBF storage file".
  void read_storage_bytes(uint64_t offset, void* buffer, size_t length) const;
  // The index of the field (ASCII case ignored); throws "missing DBF field: <name>".
  uint32_t field_index(std::string_view name) const;

  std::u16string path;
  std::shared_ptr<MappedDbfFile> mapped_file;
  database::Table schema;  // record_count is the committed row count
  uint32_t row_count = 0;  // committed plus appended rows
  bool modified = false;
  std::vector<uint32_t> field_offsets;
  std::vector<uint32_t> reusable_rows;  // rows that appends reuse, in order
  uint32_t next_reusable_row = 0;
  uint64_t file_size = 0;
  int64_t revision = 0;
  std::vector<uint8_t> header_bytes;
  uint32_t rows_per_page = 1;

  // Row caches and overlays, filled by the row operations.
  std::vector<uint8_t> blank_row;
  std::vector<uint8_t> page_buffer;
  uint32_t page_first_row = 0;
  uint32_t page_row_count = 0;
  std::unordered_map<uint32_t, std::vector<uint8_t>> overlay;
  std::unordered_map<uint32_t, std::vector<uint8_t>> committed_rows;
  std::vector<database::CdxTagMetadata> tag_directory;
  bool tag_directory_loaded = false;
  std::unordered_map<std::string, std::unordered_map<std::string, std::vector<uint32_t>>>
      rows_by_field_value;
};

// Builds and validates the image of a table file: record width not 0, fields filling the record
// after its delete flag, the header inside the file, and the rows the header claims present in
// the file (a header claiming more rows than the file holds is accepted only when exactly one
// end-of-file byte follows the last whole record; the rows are then those in the file). Throws
// "invalid DBF record layout" and the failures of the mapped file.
std::unique_ptr<Image> parse_dbf_record_layout(const std::u16string& path);

// CDX record numbers (counted from 1, at most the committed row count) as row indexes of the
// image, converted in place; throws "CDX record outside original image" at the first bad one.
std::vector<uint32_t> rows_from_cdx_record_numbers(const Image& image,
                                                   std::vector<uint32_t> numbers);
std::vector<std::vector<uint32_t>> rows_from_cdx_record_numbers(
    const Image& image, std::vector<std::vector<uint32_t>> numbers);

}  // namespace pelmora77::data::own_document_storage
