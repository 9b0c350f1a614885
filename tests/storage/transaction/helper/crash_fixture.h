// The base that the crash and I/O-fault tests and the helper program share: five files in their
// old state and the one multi-file change they commit (an image, a delta, a prepared file, a
// created file and a deletion), so that the tests know byte for byte what "old" and "new" are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/transaction/delta_journal.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::test::crash_fixture {

inline std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// Old contents; a missing entry (created.dbf) is absent in the old state.
inline std::vector<uint8_t> old_image() { return pattern(3000, 1); }
inline std::vector<uint8_t> old_indexed() { return pattern(5000, 2); }
inline std::vector<uint8_t> old_prepared_target() { return pattern(1200, 3); }
inline std::vector<uint8_t> old_deleted() { return pattern(700, 4); }

inline std::vector<uint8_t> new_image() { return pattern(4100, 11); }
inline std::vector<uint8_t> new_prepared_target() { return pattern(900, 13); }
inline std::vector<uint8_t> new_created() { return pattern(2500, 15); }

// Two page changes and a grown tail of indexed.cdx.
inline database::DeltaJournal indexed_delta() {
  const std::vector<uint8_t> old = old_indexed();
  database::DeltaJournal delta;
  delta.original_size = old.size();
  delta.intended_size = old.size() + 600;
  database::DeltaPatch first;
  first.offset = 512;
  first.original.assign(old.begin() + 512, old.begin() + 1024);
  first.intended = pattern(512, 21);
  database::DeltaPatch second;
  second.offset = 4096;
  second.original.assign(old.begin() + 4096, old.end());
  second.intended = pattern(old.size() - 4096 + 600, 22);
  delta.patches = {first, second};
  return delta;
}

inline std::vector<uint8_t> new_indexed() {
  std::vector<uint8_t> bytes = old_indexed();
  for (const auto& patch : indexed_delta().patches) {
    if (bytes.size() < patch.offset + patch.intended.size())
      bytes.resize(patch.offset + patch.intended.size());
    std::copy(patch.intended.begin(), patch.intended.end(),
              bytes.begin() + static_cast<ptrdiff_t>(patch.offset));
  }
  return bytes;
}

inline std::u16string in_root(const std::u16string& root, const char* name) {
  return database::from_fs_path(database::to_fs_path(root) / name);
}

// The files the change selects, and the change staged on a transaction over them.
inline std::vector<std::u16string> selected_files(const std::u16string& root) {
  return {in_root(root, "image.dbf"), in_root(root, "indexed.cdx"), in_root(root, "prepared.dbf"),
          in_root(root, "deleted.dbf")};
}

inline void stage_change(database::FileTransaction& transaction, const std::u16string& root) {
  transaction.stage_image(in_root(root, "image.dbf"), new_image());
  transaction.stage_delta(in_root(root, "indexed.cdx"), indexed_delta());
  transaction.stage_prepared_file(in_root(root, "prepared.dbf"), in_root(root, "prepared.tmp"));
  transaction.create_file(in_root(root, "created.dbf"), new_created());
  transaction.stage_deletion(in_root(root, "deleted.dbf"));
}

}  // namespace pelmora77::test::crash_fixture
