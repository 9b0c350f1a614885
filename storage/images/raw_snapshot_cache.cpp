// The raw DBF snapshot cache of a storage generation: readers that need a few fields of known
// rows of a table share one read-only projection of them while the file, its layout and the
// storage fingerprint stay as they were. The map is guarded by the generation's mutex, which is
// not held while a snapshot is built; an epoch taken before the build keeps a snapshot built
// across a drop out of the cache.
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/file.h"
#include "platform/file_system.h"
#include "storage/images/immutable_dbf_snapshot.h"
#include "storage/images/storage_generation.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

[[noreturn]] void throw_filesystem(const char* operation, const std::u16string& path) {
  throw std::filesystem::filesystem_error(
      operation, database::to_fs_path(path),
      std::make_error_code(std::errc::no_such_file_or_directory));
}

std::u16string file_key(const std::u16string& path) {
  std::u16string absolute;
  if (!platform::absolute_path(path, &absolute)) throw_filesystem("absolute", path);
  return database::from_fs_path(database::to_fs_path(absolute).lexically_normal());
}

bool same_layout(const database::Table& left, const database::Table& right) {
  if (left.version != right.version || left.record_count != right.record_count ||
      left.header_length != right.header_length || left.record_length != right.record_length ||
      left.fields.size() != right.fields.size()) {
    return false;
  }
  for (size_t i = 0; i < left.fields.size(); ++i) {
    const database::Field& a = left.fields[i];
    const database::Field& b = right.fields[i];
    if (a.name != b.name || a.type != b.type || a.length != b.length || a.decimals != b.decimals) {
      return false;
    }
  }
  return true;
}

database::Table header_of(const database::Table& layout) {
  database::Table header;
  header.path = layout.path;
  header.name = layout.name;
  header.version = layout.version;
  header.record_count = layout.record_count;
  header.header_length = layout.header_length;
  header.record_length = layout.record_length;
  header.fields = layout.fields;
  return header;
}

// The file-backed form holds whole rows; the compact form only what it was built for.
bool covers(const database::ImmutableDbfSnapshot& snapshot, const std::vector<uint32_t>& fields,
            const std::vector<uint32_t>& rows) {
  if (snapshot.backing.is_open()) return true;
  for (const uint32_t field : fields) {
    if (field >= snapshot.field_count || field >= snapshot.column_offsets.size() ||
        snapshot.column_offsets[field] < 0) {
      return false;
    }
  }
  size_t cursor = 0;
  const std::vector<uint32_t>& listed = snapshot.locators;
  for (const uint32_t row : rows) {
    while (cursor < listed.size() && listed[cursor] < row) ++cursor;
    if (cursor == listed.size() || listed[cursor] != row) return false;
  }
  return true;
}

void evict_least_recently_used(std::map<std::u16string, RawSnapshotCacheEntry>& cache) {
  auto oldest = cache.end();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (oldest == cache.end() || it->second.last_use < oldest->second.last_use) oldest = it;
  }
  if (oldest != cache.end()) cache.erase(oldest);
}

}  // namespace

std::shared_ptr<const database::ImmutableDbfSnapshot> DbfStorageGeneration::acquire_raw_snapshot(
    const std::u16string& path, const database::Table& layout, const std::vector<uint32_t>& fields,
    const std::vector<uint32_t>& rows, const std::u16string& caller_fingerprint, bool& from_cache) {
  from_cache = false;
  try {
    const std::u16string key = file_key(path);
    const std::optional<platform::FileInfo> before = platform::file_info(path);
    if (!before) throw_filesystem("file_size", path);
    uint64_t remembered_epoch = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      remembered_epoch = raw_snapshot_epoch;
      const auto found = cache.find(key);
      if (found != cache.end()) {
        RawSnapshotCacheEntry& entry = found->second;
        if (entry.fingerprint == caller_fingerprint && entry.file_size == before->size &&
            entry.file_write_time == before->write_time && same_layout(entry.layout, layout) &&
            entry.snapshot && covers(*entry.snapshot, fields, rows)) {
          entry.last_use = ++raw_snapshot_clock;
          from_cache = true;
          return entry.snapshot;
        }
        cache.erase(found);
      }
      if (cache.size() >= raw_snapshot_capacity) evict_least_recently_used(cache);
    }
    database::Table header = header_of(layout);
    std::shared_ptr<const database::ImmutableDbfSnapshot> built =
        database::make_immutable_dbf_snapshot(path, header, fields, rows);
    if (!built) return nullptr;
    const std::optional<platform::FileInfo> after = platform::file_info(path);
    if (current_fingerprint() != caller_fingerprint || !after || after->size != before->size ||
        after->write_time != before->write_time) {
      throw RawSnapshotOvertaken("raw DBF snapshot generation changed");
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (raw_snapshot_epoch != remembered_epoch) {
      throw RawSnapshotOvertaken("raw DBF snapshot invalidated");
    }
    if (cache.count(key) == 0 && cache.size() >= raw_snapshot_capacity) {
      evict_least_recently_used(cache);
    }
    RawSnapshotCacheEntry entry;
    entry.fingerprint = caller_fingerprint;
    entry.file_size = before->size;
    entry.file_write_time = before->write_time;
    entry.layout = std::move(header);
    entry.snapshot = built;
    entry.last_use = ++raw_snapshot_clock;
    cache[key] = std::move(entry);
    return built;
  } catch (const std::bad_alloc&) {
    from_cache = false;
    return nullptr;
  }
}

void DbfStorageGeneration::drop_raw_snapshots() {
  std::lock_guard<std::mutex> lock(mutex);
  drop_raw_snapshots_locked();
}

void DbfStorageGeneration::drop_raw_snapshots_locked() {
  ++raw_snapshot_epoch;
  cache.clear();
}

}  // namespace pelmora77::data
