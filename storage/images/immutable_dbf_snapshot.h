// Immutable DBF snapshots: read-only copies of chosen rows of one table, taken once and read
// many times without touching the table again, so a reader sees one state while writers
// replace the file. The compact form keeps chosen rows and columns packed in memory under the
// process-wide budgets; the file-backed form (made by the constant value source) keeps whole
// rows in a temporary backing file read through a 1 MiB window. Both answer the same row visit.
//
// A packed row is the record reduced to the kept columns: the delete flag byte, then the kept
// fields' bytes in projection order with no gaps.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/storage_memory_reservation.h"

namespace pelmora77::database {

class ImmutableDbfSnapshot {
 public:
  // A refused memory budget or a size limit; callers then read the table directly.
  struct MemoryMiss : std::exception {};

  ImmutableDbfSnapshot() = default;
  ImmutableDbfSnapshot(const ImmutableDbfSnapshot&) = delete;
  ImmutableDbfSnapshot& operator=(const ImmutableDbfSnapshot&) = delete;

  platform::OsFile backing;  // the file-backed form's rows; closed for the compact form
  data::StorageMemoryReservation rows_reservation{false};
  data::StorageMemoryReservation index_reservation{true};
  std::vector<uint8_t> rows;  // compact form: row_count * row_width bytes
  uint32_t row_width = 1;
  uint32_t row_count = 0;
  uint32_t field_count = 0;
  std::vector<uint32_t> locators;       // ascending record numbers (zero-based)
  std::vector<int32_t> column_offsets;  // per table field: offset in a packed row, or -1
  std::mutex mutex;                     // guards the window of the file-backed form
  std::vector<uint8_t> window;
  uint32_t window_first_row = 0;
};

// A compact snapshot, or an empty pointer when the budgets refuse it (MemoryMiss) or memory
// runs out; every other failure passes through.
std::shared_ptr<ImmutableDbfSnapshot> make_immutable_dbf_snapshot(
    const std::u16string& path, const Table& header, const std::vector<uint32_t>& projection,
    const std::vector<uint32_t>& locators);

}  // namespace pelmora77::database

namespace pelmora77::data {

// Builds the compact form: the projection lists field indexes in packing order, the locators
// the record numbers to keep (strictly ascending). Throws MemoryMiss, the failures
// "compact DBF locators are not ordered unique", "invalid compact DBF physical layout",
// "invalid compact DBF column projection", "invalid compact DBF record width", and those of the
// row reader.
void project_compact_dbf_columns(database::ImmutableDbfSnapshot& snapshot,
                                 const std::u16string& path, const database::Table& header,
                                 const std::vector<uint32_t>& projection,
                                 const std::vector<uint32_t>& locators);

using ImmutableRowVisitor = std::function<void(
    const uint8_t* row, const std::vector<int32_t>& column_offsets, uint32_t row_width)>;

// Calls the visitor once with the row's bytes. Throws "immutable DBF row outside source" and,
// for the file-backed form, "cannot read immutable DBF backing".
void read_immutable_dbf_row(database::ImmutableDbfSnapshot& snapshot, uint32_t row,
                            const ImmutableRowVisitor& visitor);
// The same for visitors that need the row bytes alone.
void read_immutable_dbf_row_bytes(database::ImmutableDbfSnapshot& snapshot, uint32_t row,
                                  const std::function<void(const uint8_t* row)>& visitor);

}  // namespace pelmora77::data
