// The storage generation of one information base: tells the data side whether the files it
// reads changed since it last looked. A watch on the base folder lets an unchanged base answer
// from memory; otherwise the raw fingerprint (a hash over every covered file's path, presence,
// size and write time) is recomputed. The fingerprint is the raw one with ";raw-epoch=" and the
// number of observed changes, so a write that keeps a file's size and time still changes it
// when the watch saw it. One generation is shared by a session and its providers across
// threads; current_fingerprint serialises on the generation's mutex.
//
// Also here: the source certificate, a budget-bounded memo a reader keeps of one source it has
// read, valid only for the very owner objects it was made for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/dbf/dbf_table.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/images/field_type_descriptor.h"
#include "storage/images/storage_memory_reservation.h"

namespace pelmora77::database {
class ImmutableDbfSnapshot;
}
namespace pelmora77::platform {
class DirectoryChangeWatch;
}

namespace pelmora77::data {

// One raw DBF snapshot kept by a generation, with what it was taken under: the storage
// fingerprint, the file's size and write time when it was asked for, and the record layout the
// caller read for the file. Filled and checked under the generation's mutex.
struct RawSnapshotCacheEntry {
  std::u16string fingerprint;
  uint64_t file_size = 0;
  int64_t file_write_time = 0;
  database::Table layout;  // header only: version, counts, lengths and field descriptors
  std::shared_ptr<const database::ImmutableDbfSnapshot> snapshot;
  uint64_t last_use = 0;
};

// The failure of a raw snapshot build that a change of storage or a drop of the cache overtook
// ("raw DBF snapshot generation changed", "raw DBF snapshot invalidated"): the caller may read
// the file itself, knowing its read view moved.
struct RawSnapshotOvertaken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The result of a change poll: whether the folder may have changed, and whether the watch
// actually signalled a change.
struct StorageChangePoll {
  bool changed = false;
  bool signalled = false;
};

struct DbfStorageGeneration {
  using ChangeProbe = std::function<void(StorageChangePoll&)>;
  using FingerprintSource = std::function<std::u16string()>;

  // One relation field a reader asked for; compared field by field when a certificate matches.
  using RelationField = FieldTypeDescriptor;

  struct SourceCertificate {
    SourceCertificate() : reservation(true) {}
    StorageMemoryReservation reservation;  // on the 16 MiB budget
    bool line_rows = false;
    std::u16string source;
    std::vector<uint32_t> first_values;
    std::vector<uint32_t> second_values;
    std::vector<std::string> column_names;
    std::vector<RelationField> relation_fields;
    std::weak_ptr<const void> first_owner;
    std::weak_ptr<const void> second_owner;

    // True when the certificate describes exactly this read; an owner that is gone never
    // matches.
    bool matches(bool line_rows, const std::u16string& source,
                 const std::vector<uint32_t>& first_values,
                 const std::vector<uint32_t>& second_values,
                 const std::vector<std::string>& column_names,
                 const std::vector<RelationField>& relation_fields,
                 const std::shared_ptr<const void>& first_owner,
                 const std::shared_ptr<const void>& second_owner) const;
  };

  // Use create(); the generation is held through shared pointers and never copied. The two
  // callables replace the change poll and the raw fingerprint computation (tests and tools);
  // the session and providers pass neither. Never fails for lack of a watch.
  DbfStorageGeneration(std::u16string base_folder, const DataDictionaryMap& sources,
                       ChangeProbe change_probe, FingerprintSource fingerprint_source);
  static std::shared_ptr<DbfStorageGeneration> create(std::u16string base_folder,
                                                      const DataDictionaryMap& sources,
                                                      ChangeProbe change_probe = {},
                                                      FingerprintSource fingerprint_source = {});
  ~DbfStorageGeneration();
  DbfStorageGeneration(const DbfStorageGeneration&) = delete;
  DbfStorageGeneration& operator=(const DbfStorageGeneration&) = delete;

  // The fingerprint naming the state of the base's storage files now: raw fingerprint +
  // ";raw-epoch=" + epoch, or empty when no raw fingerprint could be computed. Locks mutex.
  std::u16string current_fingerprint();
  // The same with mutex already held by the caller.
  std::u16string refresh_fingerprint();

  // At most this many raw snapshots are kept; the least recently used one makes room.
  static constexpr size_t raw_snapshot_capacity = 512;

  // A shared read-only projection of the given fields (indexes into the layout) and rows
  // (zero-based, ascending) of the DBF file, built under `fingerprint`. A cached snapshot is
  // handed back (from_cache true) while the file's size and write time, the layout and the
  // fingerprint are those it was built under and it holds the fields and rows asked for;
  // otherwise a new one is built outside the lock and cached. An empty pointer when the
  // projection does not fit the memory budgets (the caller reads the file itself). Throws the
  // filesystem errors "absolute", "file_size", "last_write_time"; "raw DBF snapshot generation
  // changed" when the storage moved during the build and "raw DBF snapshot invalidated" when the
  // snapshots were dropped meanwhile (nothing is cached then); and the snapshot builder's errors
  // for a bad projection.
  std::shared_ptr<const database::ImmutableDbfSnapshot> acquire_raw_snapshot(
      const std::u16string& path, const database::Table& layout,
      const std::vector<uint32_t>& fields, const std::vector<uint32_t>& rows,
      const std::u16string& fingerprint, bool& from_cache);
  // Forgets every raw snapshot and raises the raw-snapshot epoch, so that a build under way is
  // not cached either. Locks mutex; the _locked form expects it held.
  void drop_raw_snapshots();
  void drop_raw_snapshots_locked();

  std::map<std::u16string, RawSnapshotCacheEntry> cache;  // by absolute normalized path
  uint64_t raw_snapshot_epoch = 0;
  uint64_t raw_snapshot_clock = 0;  // raised at every hit and insertion
  uint64_t epoch = 0;
  std::u16string base_folder;
  DataDictionaryMap sources;
  std::unique_ptr<platform::DirectoryChangeWatch> change_handle;
  bool change_pending = true;
  bool sources_in_folder = false;
  ChangeProbe change_probe;
  FingerprintSource fingerprint_source;
  bool dirty = false;
  std::mutex mutex;
  bool first_refresh = true;
  std::u16string fingerprint;
  std::u16string raw_fingerprint;
};

// The raw fingerprint of the base: upper-case hexadecimal of a 64-bit FNV-1a hash over the
// sorted covered files (every table of the map with its .CDX and .MDX companions, the journal
// table, 1SCONST.DBF/.CDX/.MDX and 1SBLOB.DBF), each with its path, presence, size and write
// time. Empty when the state of a file cannot be read.
std::u16string compute_raw_storage_fingerprint(const DataDictionaryMap& sources,
                                               const std::u16string& base_folder);

// A certificate holding the given read, or an empty pointer when it would not fit the 16 MiB
// budget (what was reserved is returned). The lists are moved in; the owners are kept weakly.
std::shared_ptr<DbfStorageGeneration::SourceCertificate> build_source_certificate(
    bool line_rows, std::u16string source, std::vector<uint32_t> first_values,
    std::vector<uint32_t> second_values, std::vector<std::string> column_names,
    const std::vector<DbfStorageGeneration::RelationField>& relation_fields,
    const std::shared_ptr<const void>& first_owner,
    const std::shared_ptr<const void>& second_owner);

}  // namespace pelmora77::data
