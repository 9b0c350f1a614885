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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file.h"
#include "platform/file_view.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {
struct ColumnSlot;
}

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

// The open file of the table: the one the process already holds for this path while its size
// and last write time are unchanged, else the file opened, up to 64 MiB mapped, and its schema
// read. Throws "cannot map DBF storage file" (size unknown or 0), "cannot stat DBF storage
// revision", "cannot open mapped DBF storage file" and the table reader's failures.
std::shared_ptr<MappedDbfFile> open_mapped_dbf_file(const std::u16string& path);
// Forgets the process's open file of this path, so that the next opening reads the file anew;
// images that hold it keep it. Nothing happens for a path the process does not hold.
void evict_mapped_file(const std::u16string& path);

// One row whose bytes differ from the committed file, or an appended row. The pointers stay
// valid while the image is not changed.
struct ChangedRow {
  uint32_t row = 0;
  const uint8_t* committed = nullptr;  // null for an appended row
  const uint8_t* current = nullptr;    // the overlay's bytes
};

struct Image {
  // Bytes of the table file at an offset. Throws "DBF read outside storage image" and
  // "cannot read DBF storage file".
  void read_storage_bytes(uint64_t offset, void* buffer, size_t length) const;
  // The index of the field (ASCII case ignored); throws "missing DBF field: <name>".
  uint32_t field_index(std::string_view name) const;

  // Committed rows are those below schema.record_count; rows from there to row_count were
  // appended by this image and live only in the overlay.
  uint32_t committed_row_count() const { return schema.record_count; }
  uint32_t record_width() const { return schema.record_length; }

  // Loads the page of committed rows that holds the row into the page buffer. Throws the read
  // failures of the mapped file.
  void read_page(uint32_t row);
  // The committed bytes of a committed row, through the page buffer: valid until the next page
  // read. Throws "DBF row outside storage image" for a row that is not committed.
  std::span<const uint8_t> committed_row(uint32_t row);
  // The committed bytes of a row as the file held them when the image was made: the copy kept
  // once the row changed, else the page. Throws "DBF original row outside image" for a row that
  // is not committed.
  std::span<const uint8_t> committed_row_bytes(uint32_t row);
  // The row as it reads now (overlay first, else committed); valid until the image changes or
  // another page is read. Throws "DBF row outside aggregate" at or past row_count and "DBF
  // appended row has no overlay" for an appended row that lost its overlay.
  std::span<const uint8_t> row_bytes(uint32_t row);
  // The overlay entry of the row, made from its committed bytes on first use; marks the image
  // changed and clears its derived caches. Throws "DBF original row outside image" for a row
  // without overlay that is not committed.
  std::vector<uint8_t>& writable_row(uint32_t row);
  // A new row holding the blank row: the next row marked deleted by this image, else one past
  // the end. Returns its index; throws "DBF appended row already exists" when the row past the
  // end already has an overlay.
  uint32_t append_row();
  // The template of a new row (built on first use): spaces, numeric fields holding their text
  // of zero, logical fields "F".
  const std::vector<uint8_t>& blank_row();
  // Writes the bytes into the field of the row. Throws "prepared DBF field length mismatch"
  // unless they are exactly the field's width; spaces into a numeric field write its zero.
  void write_prepared_field(uint32_t row, uint32_t field, std::span<const uint8_t> bytes);
  void write_prepared_field(uint32_t row, const ColumnSlot& slot, std::span<const uint8_t> bytes);
  void write_field(uint32_t row, std::string_view name, std::string_view bytes);
  // Writes an already encoded text whose length is exactly the field's width; the slot, when
  // given, spares the lookup by name. Throws "invalid encoded length for <column>;table=<path>;
  // actual=<length>;expected=<width>" and "missing DBF field: <column>".
  void write_exact_width_field(uint32_t row, std::string_view column, std::string_view text,
                               const ColumnSlot* slot = nullptr);
  // Writes a text in the field's stored form by its type: "" and "0" give a numeric field its
  // zero, character fields Windows-1251 padded to the width, dates eight digits, numbers the
  // column's numeric text, logical "T"/"F". Every failure is raised again as "<column>: <reason>".
  void write_field_text(uint32_t row, std::string_view column, const std::u16string& text,
                        const ColumnSlot* slot = nullptr);

  // The same writes into a record buffer the caller holds (typically a copy of the blank row
  // that will be appended), which they change without comparing first. The field is the slot
  // when given, else found by name ("missing DBF field: <name>"); a buffer shorter than the
  // record fails with "DBF row buffer is shorter than the record". write_encoded_bytes fails
  // with "invalid encoded length for <name>;table=<path>;actual=<length>;expected=<width>";
  // the text writers encode as write_field_text does and fail with "prepared DBF field length
  // mismatch" for an encoding of another width, the named form prefixing "<name>: " to any
  // failure of the encoding or the write.
  void write_encoded_bytes(std::vector<uint8_t>& buffer, std::string_view name,
                           std::span<const uint8_t> bytes, const ColumnSlot* slot = nullptr) const;
  void write_text_field(std::vector<uint8_t>& buffer, const ColumnSlot& slot,
                        const std::u16string& text) const;
  void write_named_text_field(std::vector<uint8_t>& buffer, std::string_view name,
                              const std::u16string& text, const ColumnSlot* slot = nullptr) const;

  // The rows whose bytes differ from the file, and all appended rows, by row index.
  std::vector<ChangedRow> changed_rows();
  // Non-deleted rows whose field holds exactly these bytes, ascending. Found through an index
  // tag led by the field when the value has the field's width, else by reading every row.
  const std::vector<uint32_t>& rows_with_field_value(std::string_view field_name,
                                                     std::string_view value);
  std::optional<uint32_t> find_first_row(std::string_view field_name, std::string_view value);
  // The stored text of zero of a numeric field: from the blank row once it exists, else
  // formatted into the caller's buffer.
  std::string_view numeric_zero_text(const database::Field& field, std::string& buffer) const;

  // Field bytes of a row as committed (committed true) or as the row reads now.
  std::vector<uint8_t> field_bytes(uint32_t row, std::string_view field_name, bool committed);
  std::vector<uint8_t> slot_bytes(uint32_t row, const ColumnSlot& slot);
  bool is_row_deleted(uint32_t row, bool committed);
  // Sets the delete flag; a row not yet deleted becomes reusable by later appends.
  void mark_row_deleted(uint32_t row);
  // The lowest row that reads as deleted now (committed or changed here), or none. Rows found
  // live are not read again unless mark_row_deleted deletes one of them.
  std::optional<uint32_t> first_deleted_row();
  // Turns a deleted row into the blank row of a new record, and keeps later appends from handing
  // it out again. Throws "cannot reuse a live DBF row" for a live row or one past the table.
  void reuse_deleted_row(uint32_t row);
  // Marks deleted every live row whose DOCID holds exactly these bytes.
  void mark_rows_deleted_by_docid(std::string_view document_identity);

  // Rows found through the first usable tag of the table's index whose expression is this one
  // (or, exact false, begins with it followed by "+"), every overlay row added; empty when no
  // tag can answer. Candidates only: the caller checks the row bytes.
  std::optional<std::vector<uint32_t>> rows_by_key(std::string_view expression,
                                                   const std::string& key, bool exact);
  std::optional<std::vector<std::vector<uint32_t>>> rows_by_keys(
      std::string_view expression, const std::vector<std::string>& keys, bool exact);
  // The index file beside the table: its path with the extension ".CDX".
  std::u16string cdx_path() const;

  std::u16string path;
  std::shared_ptr<MappedDbfFile> mapped_file;
  database::Table schema;  // record_count is the committed row count
  uint32_t row_count = 0;  // committed plus appended rows
  bool modified = false;
  std::vector<uint32_t> field_offsets;
  std::vector<uint32_t> reusable_rows;  // rows that appends reuse, in order
  uint32_t next_reusable_row = 0;
  uint32_t live_rows_scanned = 0;  // rows below this were live when first_deleted_row read them
  uint64_t file_size = 0;
  int64_t revision = 0;
  std::vector<uint8_t> header_bytes;
  uint32_t rows_per_page = 1;

  // Row caches and overlays, filled by the row operations.
  std::vector<uint8_t> blank_row_template;
  std::vector<uint8_t> page_buffer;
  uint32_t page_first_row = 0;
  uint32_t page_row_count = 0;
  std::unordered_map<uint32_t, std::vector<uint8_t>> overlay;
  std::unordered_map<uint32_t, std::vector<uint8_t>> committed_rows;
  std::vector<database::CdxTagMetadata> tag_directory;
  bool tag_directory_loaded = false;
  std::unordered_map<std::string, std::unordered_map<std::string, std::vector<uint32_t>>>
      rows_by_field_value;
  // Results of rows_by_key, keyed by exact flag, expression and key.
  std::unordered_map<std::string, std::optional<std::vector<uint32_t>>> rows_by_key_results;

 private:
  void forget_derived_rows();
  const database::CdxTagMetadata* lookup_tag(std::string_view expression, bool exact);
};

// Writes the bytes into the slot's field of a record buffer: "prepared DBF field length
// mismatch" unless they are exactly the field's width; spaces into a numeric field write its
// zero (the image's blank row's, else its text of zero).
void check_prepared_field_length(const Image& image, std::vector<uint8_t>& buffer,
                                 const ColumnSlot& field, std::span<const uint8_t> bytes);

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
