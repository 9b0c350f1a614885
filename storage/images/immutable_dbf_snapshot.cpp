// Construction of compact DBF snapshots under the memory budgets, and the row visit of both
// snapshot forms. Budgets are reserved before anything is allocated, so a refused snapshot costs
// no memory; whatever was reserved is returned when a half-built snapshot is destroyed.
#include "storage/images/immutable_dbf_snapshot.h"

#include <filesystem>
#include <new>
#include <stdexcept>

#include "storage/dbf/row_selection.h"

namespace pelmora77::data {
namespace {

constexpr uint64_t kMaxEntries = 4'194'304;
constexpr uint64_t kMaxPackedBytes = 16'777'216;
constexpr uint32_t kWindowBytes = 1'048'576;

void fail(const char* message) { throw std::runtime_error(message); }

void with_row(database::ImmutableDbfSnapshot& snapshot, uint32_t row,
              const std::function<void(const uint8_t*)>& visit) {
  if (row >= snapshot.row_count) fail("immutable DBF row outside source");
  const uint64_t width = snapshot.row_width;
  if (!snapshot.rows.empty()) {
    visit(snapshot.rows.data() + row * width);
    return;
  }
  if (!snapshot.backing.is_open()) fail("cannot read immutable DBF backing");
  std::lock_guard<std::mutex> lock(snapshot.mutex);
  const uint32_t rows_per_window = std::max<uint32_t>(1, kWindowBytes / snapshot.row_width);
  const uint32_t first = row - row % rows_per_window;
  if (snapshot.window.empty() || snapshot.window_first_row != first) {
    snapshot.window.clear();
    const uint32_t count = std::min(snapshot.row_count - first, rows_per_window);
    std::vector<uint8_t> window(static_cast<size_t>(count * width));
    uint32_t done = 0;
    bool read = snapshot.backing.seek(first * width);
    for (size_t at = 0; read && at < window.size(); at += done) {
      read = snapshot.backing.read(window.data() + at, static_cast<uint32_t>(window.size() - at),
                                   &done) &&
             done != 0;
    }
    if (!read) fail("cannot read immutable DBF backing");
    snapshot.window = std::move(window);
    snapshot.window_first_row = first;
  }
  visit(snapshot.window.data() + (row - first) * width);
}

}  // namespace

void project_compact_dbf_columns(database::ImmutableDbfSnapshot& snapshot,
                                 const std::u16string& path, const database::Table& header,
                                 const std::vector<uint32_t>& projection,
                                 const std::vector<uint32_t>& locators) {
  snapshot.row_width = 1;
  snapshot.row_count = 0;
  snapshot.field_count = static_cast<uint32_t>(header.fields.size());
  for (size_t i = 1; i < locators.size(); ++i) {
    if (locators[i - 1] >= locators[i]) fail("compact DBF locators are not ordered unique");
  }
  if (locators.size() > kMaxEntries || header.fields.size() > kMaxEntries) {
    throw database::ImmutableDbfSnapshot::MemoryMiss();
  }
  if (!snapshot.index_reservation.try_reserve(4 * uint64_t{locators.size()}) ||
      !snapshot.index_reservation.try_reserve(4 * uint64_t{header.fields.size()})) {
    throw database::ImmutableDbfSnapshot::MemoryMiss();
  }
  snapshot.locators = locators;
  snapshot.column_offsets.assign(header.fields.size(), -1);

  const uint32_t record_width = header.record_length;
  std::vector<uint32_t> physical(header.fields.size());
  uint32_t offset = 1;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const uint32_t width = header.fields[i].length;
    if (record_width < offset || record_width - offset < width) {
      fail("invalid compact DBF physical layout");
    }
    physical[i] = offset;
    offset += width;
  }
  uint32_t compact = 1;
  for (const uint32_t index : projection) {
    if (index >= snapshot.field_count || snapshot.column_offsets[index] >= 0) {
      fail("invalid compact DBF column projection");
    }
    snapshot.column_offsets[index] = static_cast<int32_t>(compact);
    compact += header.fields[index].length;
  }
  if (record_width < compact) fail("invalid compact DBF record width");
  const uint64_t packed = uint64_t{compact} * locators.size();
  if (packed > kMaxPackedBytes || !snapshot.rows_reservation.try_reserve(packed)) {
    throw database::ImmutableDbfSnapshot::MemoryMiss();
  }
  snapshot.row_width = compact;
  snapshot.row_count = static_cast<uint32_t>(locators.size());
  snapshot.rows.assign(static_cast<size_t>(packed), 0);

  size_t n = 0;
  database::visit_dbf_rows(
      std::filesystem::path(path), header, locators,
      [&](uint32_t, const uint8_t* record, uint32_t) {
        uint8_t* out = snapshot.rows.data() + n * compact;
        out[0] = record[0];
        for (const uint32_t index : projection) {
          const uint32_t width = header.fields[index].length;
          if (width == 0) continue;
          std::copy_n(record + physical[index], width, out + snapshot.column_offsets[index]);
        }
        ++n;
      },
      /*allow_deleted=*/true);
}

void read_immutable_dbf_row(database::ImmutableDbfSnapshot& snapshot, uint32_t row,
                            const ImmutableRowVisitor& visitor) {
  with_row(snapshot, row, [&](const uint8_t* bytes) {
    visitor(bytes, snapshot.column_offsets, snapshot.row_width);
  });
}

void read_immutable_dbf_row_bytes(database::ImmutableDbfSnapshot& snapshot, uint32_t row,
                                  const std::function<void(const uint8_t* row)>& visitor) {
  with_row(snapshot, row, visitor);
}

}  // namespace pelmora77::data

namespace pelmora77::database {

std::shared_ptr<ImmutableDbfSnapshot> make_immutable_dbf_snapshot(
    const std::u16string& path, const Table& header, const std::vector<uint32_t>& projection,
    const std::vector<uint32_t>& locators) {
  try {
    auto snapshot = std::make_shared<ImmutableDbfSnapshot>();
    data::project_compact_dbf_columns(*snapshot, path, header, projection, locators);
    return snapshot;
  } catch (const ImmutableDbfSnapshot::MemoryMiss&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace pelmora77::database
