// The row passes of the document relations read: the journal pass reads the 1SJOURN rows of the
// candidate identities through the table's IDDOC equality index; the source pass reads the rows
// of one document header or lines table for the candidates of one kind, from a whole-table image
// in the storage generation's raw snapshot cache (small tables, within the process-wide budget;
// built on a miss), or by streaming the indexed rows. Each row goes to the caller's visitor with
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
#include "storage/images/immutable_dbf_snapshot.h"
#include "storage/images/storage_generation.h"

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

// A whole table in memory: every field of every row, as the storage generation's raw snapshot
// cache holds it for later reads of the same storage state. Its packed rows are the records
// themselves (delete flag, then every field in order).
struct RelationSourceImage {
  std::shared_ptr<const database::ImmutableDbfSnapshot> snapshot;
  database::Table schema;  // layout only
  std::vector<size_t> offsets;
  uint32_t row_count = 0;
  uint32_t row_width = 0;

  const uint8_t* rows() const { return snapshot->rows.data(); }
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
  DbfStorageGeneration* generation = nullptr;  // whose raw snapshot cache holds table images
  std::u16string fingerprint;                  // the storage fingerprint of the read
};

struct RelationPassResult {
  bool certified_negative = false;  // no row was read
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

// The whole table as a raw snapshot of the generation (built, or from its cache when
// from_cache), or null when it is larger than the limit or the budget refuses it.
std::shared_ptr<const RelationSourceImage> acquire_relation_source_image(
    DbfStorageGeneration& generation, const std::u16string& path, const database::Table& schema,
    const std::u16string& fingerprint, bool& from_cache);

}  // namespace pelmora77::data
