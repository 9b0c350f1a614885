// Equality indexes: for a (table file, field, comparison mode), the zero-based numbers of the
// live records holding each value. An index comes from a CDX tag whose key begins with the field
// (exact comparisons on character fields; every hit re-checked against the record), from an
// ".eqi" cache file (trimmed comparisons, trusted while the table's size and write time are
// unchanged), or from one scan of the table. A process-wide cache keeps the 16 most recently
// used indexes. An index only proposes candidates: trimmed indexes work on 64-bit hashes, so the
// caller re-checks each candidate record.
//
// The same cache folder holds ".ord" files, the sorted row orders of row_selection.h.
//
// Internal to the DBF reader and row selection, which answer their callers' equality reads
// through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmora77::database {

uint64_t hash_text64(const std::string& text);

struct CdxEqualPlan {
  std::filesystem::path cdx_path;
  std::string tag_name;
  uint32_t width = 0;
  uint32_t offset = 0;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::mutex mutex;
  std::unordered_map<std::string, std::vector<uint32_t>> validated;
};

// Shared and immutable once published (except the plan's `validated`, under its mutex).
struct EqualIndexEntry {
  uint64_t source_size = 0;
  int64_t source_write_time = 0;
  std::unordered_map<uint64_t, std::vector<uint32_t>> trimmed_rows;
  std::unordered_map<std::string, std::vector<uint32_t>> exact_rows;
  std::shared_ptr<CdxEqualPlan> plan;
};

std::vector<uint32_t> equality_candidates(const std::filesystem::path& path,
                                          const std::string& field_name, const std::string& value,
                                          uint64_t source_size, uint16_t header_length,
                                          uint16_t record_length, uint32_t record_count,
                                          uint32_t field_offset, uint32_t field_width, bool exact,
                                          bool is_character);

std::vector<uint32_t> equality_candidates_for_values(
    const std::filesystem::path& path, const std::string& field_name,
    const std::vector<std::string>& values, uint64_t source_size, uint16_t header_length,
    uint16_t record_length, uint32_t record_count, uint32_t field_offset, uint32_t field_width,
    bool is_character, std::vector<bool>* found = nullptr);

std::shared_ptr<const EqualIndexEntry> get_equality_index(
    const std::filesystem::path& path, const std::string& field_name, uint64_t source_size,
    uint16_t header_length, uint16_t record_length, uint32_t record_count, uint32_t field_offset,
    uint32_t field_width, bool exact, bool is_character);

std::vector<uint32_t> lookup_cdx_equality(const std::filesystem::path& dbf_path, CdxEqualPlan& plan,
                                          const std::vector<std::string>& values,
                                          std::vector<bool>* found = nullptr);

// Cache files.
std::filesystem::path equality_cache_directory();
std::filesystem::path equality_cache_file_path(const std::filesystem::path& table_path,
                                               const std::string& field_name);
std::filesystem::path ordered_rows_cache_path(const std::filesystem::path& table_path,
                                              const std::string& order_signature);

// The absolute, lexically normal path with backslashes, as UTF-8: the identity of a table in
// cache keys and cache file names.
std::string cache_path_text(const std::filesystem::path& table_path);

std::shared_ptr<EqualIndexEntry> load_equality_cache_file(
    const std::filesystem::path& file_path, uint64_t path_hash, uint64_t field_hash,
    uint64_t source_size, int64_t source_write_time, uint16_t header_length, uint16_t record_length,
    uint32_t record_count, uint32_t field_offset, uint32_t field_width);

void write_equality_cache_file(const std::filesystem::path& file_path, const EqualIndexEntry& entry,
                               uint64_t path_hash, uint64_t field_hash, int64_t source_write_time,
                               uint16_t header_length, uint16_t record_length,
                               uint32_t record_count, uint32_t field_offset, uint32_t field_width);

std::vector<uint32_t> load_ordered_rows_file(const std::filesystem::path& file_path,
                                             uint64_t path_hash, uint64_t signature_hash,
                                             uint64_t source_size, int64_t source_write_time,
                                             uint16_t header_length, uint16_t record_length,
                                             uint32_t row_count);

void write_ordered_rows_file(const std::filesystem::path& file_path,
                             const std::vector<uint32_t>& rows, uint64_t path_hash,
                             uint64_t signature_hash, uint64_t source_size,
                             int64_t source_write_time, uint16_t header_length,
                             uint16_t record_length, uint32_t row_count);

}  // namespace pelmora77::database
