// The row passes of the document relations read: the journal pass reads the 1SJOURN rows of the
// candidate identities through the table's IDDOC equality index; the source pass reads the rows
// of one document header or lines table for the candidates of one kind, from a table image the
// provider already holds, by loading the table into memory (small tables, within the process-wide
// 64 MiB budget), or by streaming the indexed rows. Each row goes to the caller's visitor with
// its bytes and field offsets. A source held in memory can be certified negative: when the
// document's 9 identity bytes occur nowhere in the table, no row of it can refer to the document
// and none is read.
//
// Promises: storage failures pass up as std::runtime_error; a row view never reaches outside its
// record ("relation field outside raw coverage").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/dbf/dbf_table.h"
#include "storage/images/storage_memory_reservation.h"

namespace pelmora77::data {

// The counters of one relations read, reported in its statistics line.
struct RelationReadCounters {
  uint32_t cached_sources = 0;
  uint32_t loaded_sources = 0;
  uint32_t streaming_sources = 0;
  uint32_t rows_visited = 0;
  uint32_t relation_cells = 0;
  uint32_t source_callbacks = 0;
  uint32_t certified_negative_sources = 0;
  uint32_t certified_negative_rows = 0;
  uint32_t certificate_bytes_searched = 0;
  uint32_t certificate_presence_fallbacks = 0;
  uint32_t certificate_misses = 0;
  uint32_t plan_layout_hits = 0;
  uint32_t plan_layout_misses = 0;
};

// One row handed to a visitor: the whole record (delete flag first) and where its fields lie.
struct RelationRowView {
  const uint8_t* record = nullptr;
  uint32_t length = 0;
  uint32_t row = 0;  // zero-based record number in the table
  const std::vector<database::Field>* fields = nullptr;
  const std::vector<size_t>* offsets = nullptr;  // of each field in the record
};

struct RawFieldBytes {
  const uint8_t* data = nullptr;
  uint32_t width = 0;
};

// The stored bytes of the field; "relation field outside raw coverage" when the view does not
// hold them.
RawFieldBytes raw_field_bytes(const RelationRowView& row, uint32_t field_index);

using RelationRowVisitor = std::function<void(const RelationRowView&)>;

// A whole table in memory as it was read at one file state, kept by the provider for later reads
// of the same storage generation.
struct RelationSourceImage {
  RelationSourceImage() : reservation(false) {}
  std::u16string path;
  std::u16string generation;  // the session token it was read under
  uint64_t file_size = 0;
  int64_t write_time = 0;
  database::Table schema;  // layout only
  std::vector<size_t> offsets;
  std::vector<uint8_t> bytes;  // the whole file
  uint32_t row_count = 0;
  StorageMemoryReservation reservation;  // its share of the 64 MiB budget

  const uint8_t* rows() const { return bytes.data() + schema.header_length; }
};

// Tables up to this size are loaded into memory for a source pass.
inline constexpr uint64_t relation_image_byte_limit = 4u * 1024u * 1024u;

// The needle of the whole-table search; the search is made only when enabled.
struct RelationCertificate {
  bool enabled = false;
  std::string needle;
};

struct RelationSourceRequest {
  std::u16string path;
  const database::Table* schema = nullptr;  // layout of the table as the plan opened it
  std::vector<std::string> keys;            // IDDOC bytes of the candidates
  RelationCertificate certificate;
  std::shared_ptr<const RelationSourceImage> cached;  // the provider's image, when it has one
  std::u16string generation;                          // the read's session token
};

struct RelationPassResult {
  bool certified_negative = false;                    // no row was read
  std::shared_ptr<const RelationSourceImage> loaded;  // the table this pass loaded, if any
};

// Visits the live journal rows whose IDDOC holds one of the keys, in record order.
RelationPassResult read_journal_relation_rows(const std::u16string& path,
                                              const database::Table& schema,
                                              const std::vector<std::string>& keys,
                                              const RelationRowVisitor& visitor,
                                              RelationReadCounters& counters);

// Visits the rows of a header or lines table whose IDDOC holds one of the keys.
RelationPassResult read_relation_source_rows(const RelationSourceRequest& request,
                                             const RelationRowVisitor& visitor,
                                             RelationReadCounters& counters);

// The table read whole into memory under `generation`, or null when it is larger than the limit
// or the budget refuses it.
std::shared_ptr<RelationSourceImage> load_relation_source_image(const std::u16string& path,
                                                                const std::u16string& generation);

}  // namespace pelmora77::data
