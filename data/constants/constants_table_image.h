// The immutable image of the constants table 1SCONST of one base, built once per invalidation
// and read by every constant source of the base. Its rows are copied at construction, into
// memory when the record area is at most 16 MiB and the 64 MiB image budget takes it, else into
// a private temporary file (prefix "sbs") read through a 1 MiB window, so later writes to
// 1SCONST never tear a read in progress.
//
// Owners: the rows of one stored value share an owner key, the trimmed ID (the base-36
// identifier of the constant or attribute) with a length prefix, then the trimmed OBJID ("0"
// counts as empty). Two owner indexes (constants: empty OBJID; periodic values: an object id)
// are built on the first lookup that needs them, under the 16 MiB budget; a refused budget
// makes the lookups scan instead. find_rows keeps its answers in a small per-image cache.
//
// Promises: the construction throws std::runtime_error ("1SCONST schema is incomplete",
// "1SCONST record width is invalid", "invalid immutable DBF layout", "cannot open immutable DBF
// source", "cannot read immutable DBF source", "cannot create immutable DBF backing", "cannot
// open immutable DBF backing", "cannot copy immutable DBF source", "cannot write immutable DBF
// backing"); row access throws "immutable DBF row outside source" and "cannot read immutable
// DBF backing". Any number of threads may read one image.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/constants/constant_value_source.h"
#include "storage/dbf/dbf_field.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/immutable_dbf_snapshot.h"
#include "storage/images/storage_memory_reservation.h"

namespace pelmora77::constant {

// The column positions of one image; the optional ones are absent in old layouts.
struct ConstantColumns {
  uint32_t objid = 0;
  uint32_t id = 0;
  uint32_t date = 0;
  uint32_t partno = 0;
  uint32_t value = 0;
  std::optional<uint32_t> docid;
  std::optional<uint32_t> time;
  std::optional<uint32_t> actno;
  std::optional<uint32_t> lineno;
};

class DbfConstantValueSource::Impl {
 public:
  // Rows above this many bytes go to the backing file.
  static constexpr uint64_t memory_copy_limit = 0x1000000;

  explicit Impl(const std::u16string& base_directory);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  const database::Table& table() const { return table_; }
  const ConstantColumns& columns() const { return columns_; }
  uint32_t row_count() const { return snapshot_->row_count; }
  bool rows_in_memory() const { return !snapshot_->rows.empty(); }

  // The record decoded (deletion flag and every field).
  database::Row decode_row(uint32_t row) const;
  // The raw record (deletion flag first) handed to the visitor.
  bool visit_row(uint32_t row, const std::function<bool(const uint8_t* record)>& visitor) const;

  // The live rows whose owner key is that of the ID and OBJID texts (raw Windows-1251 bytes).
  std::vector<uint32_t> rows_for_key(std::string_view id, std::string_view objid) const;
  // The rows of the value in force: for a periodic request the latest rows dated on or before
  // the date ("YYYY-MM-DD"); for objects the greatest document position among them; for a plain
  // request the rows without a date. Rows of the excluded document (raw DOCID) are skipped.
  std::vector<uint32_t> find_rows(std::string_view id, std::string_view objid,
                                  const std::u16string& date, bool periodic,
                                  const std::optional<std::string>& excluded_document) const;
  // The owner key of a raw record.
  std::string row_key(const uint8_t* record) const;

  // The bytes of a field in a raw record, as stored.
  std::string_view raw_field(const uint8_t* record, uint32_t field) const;

 private:
  // One live row under its owner key; entries of one key are ordered by their stored DATE, so
  // that a periodic read walks back from its date instead of visiting the whole history.
  struct IndexEntry {
    std::string key;
    std::array<char, 8> date{};
    uint32_t row = 0;
    bool operator<(const IndexEntry& other) const {
      if (int c = key.compare(other.key)) return c < 0;
      if (date != other.date) return date < other.date;
      return row < other.row;
    }
  };
  struct OwnerIndex {
    std::once_flag built;
    data::StorageMemoryReservation reservation{true};
    std::vector<IndexEntry> entries;
    bool valid = true;
  };
  struct CacheEntry {
    std::u16string date;
    bool periodic = false;
    std::optional<std::string> excluded_document;
    std::vector<uint32_t> rows;
    data::StorageMemoryReservation reservation{true};
  };

  void build_rows(const std::u16string& path);
  OwnerIndex& index_for(bool periodic) const;
  // The index entries of a key; empty when the index could not be built.
  std::pair<const IndexEntry*, const IndexEntry*> entries_for(const std::string& key, bool periodic,
                                                              bool& valid) const;
  void build_index(OwnerIndex& index, bool periodic) const;

  database::Table table_;
  ConstantColumns columns_;
  std::shared_ptr<database::ImmutableDbfSnapshot> snapshot_;
  std::vector<uint32_t> field_offsets_;
  mutable OwnerIndex constant_index_;
  mutable OwnerIndex periodic_index_;
  mutable std::mutex cache_mutex_;
  mutable std::map<std::string, std::unique_ptr<CacheEntry>> cache_;
};

// The owner key of ID and OBJID texts: the trimmed ID with its length before it (one byte up to
// 254, else 0xFF and four bytes, least significant first), then the trimmed OBJID, empty when
// it is "0".
std::string constant_owner_key(std::string_view id, std::string_view objid);
// The OBJID trimmed of spaces; empty when that is "0".
std::string normalized_owner_id(std::string_view objid);
// Spaces trimmed at both ends.
std::string_view trim_spaces(std::string_view text);

}  // namespace pelmora77::constant
