// Page deltas: a change to a few places of a large file, each patch carrying the bytes before
// and after, so that one record serves as redo and as undo. Their file form ("PMDELTA1"), the
// bundle of all deltas of one transaction ("PMDLBND1", "deltas.bundle"), validation,
// coalescing, the check against the live file and applying either side. Parsers bound every
// length before they trust it: damaged journals give a message, never a crash.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os_file.h"

namespace pelmora77::database {

struct DeltaPatch {
  uint64_t offset = 0;
  std::vector<uint8_t> original;  // the part inside the original size
  std::vector<uint8_t> intended;  // the part inside the intended size
};

struct DeltaJournal {
  uint64_t original_size = 0;
  uint64_t intended_size = 0;
  std::vector<DeltaPatch> patches;  // ordered by offset
};

using DeltaBundle = std::map<uint32_t, DeltaJournal>;

void append_delta_journal(std::vector<uint8_t>& out, const DeltaJournal& delta);
DeltaJournal parse_delta_journal(const uint8_t* bytes, uint64_t length);
std::vector<uint8_t> build_delta_bundle(
    const std::vector<std::pair<uint32_t, const DeltaJournal*>>& entries);
DeltaBundle parse_delta_bundle(const uint8_t* bytes, uint64_t length);
DeltaBundle read_delta_bundle(const std::u16string& path);
DeltaJournal read_delta_journal_file(const std::u16string& path);

void validate_delta(const DeltaJournal& delta);
void coalesce_delta(DeltaJournal& delta);

// The file position as last set through seek_file, so that consecutive patches skip a seek.
using PositionCache = std::optional<uint64_t>;

void seek_file(platform::OsFile& file, uint64_t offset, PositionCache* cache);
void validate_delta_originals(platform::OsFile& file, const DeltaJournal& delta);
// How apply_delta writes a delta: forwards (the new bytes) or backwards (the original bytes),
// and whether the file is flushed afterwards.
struct DeltaApplication {
  bool undo = false;
  bool sync = false;
};
void apply_delta(platform::OsFile& file, const DeltaJournal& delta, DeltaApplication how);

// Exactly length bytes at offset, or a "delta read" failure.
void read_range_into(platform::OsFile& file, uint64_t offset, uint64_t length,
                     std::vector<uint8_t>& out);
// The whole current content (below 4 GiB).
std::vector<uint8_t> read_whole_file(platform::OsFile& file);

}  // namespace pelmora77::database
