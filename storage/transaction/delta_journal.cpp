#include "storage/transaction/delta_journal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/file_system.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_statistics.h"

namespace pelmora77::database {

namespace {

constexpr uint64_t max_buffer = 0x7FFFFFFF;
constexpr uint64_t max_grow_run = 1048576;
// Files read whole here are journal files of one transaction; larger ones cannot be ours.
constexpr uint64_t max_journal_file = 0x7FFFFFFF;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

void put_u64(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

class Cursor {
 public:
  Cursor(const uint8_t* bytes, uint64_t length) : bytes_(bytes), length_(length) {}
  uint64_t left() const { return length_ - at_; }
  bool u64(uint64_t& value) {
    if (left() < 8) return false;
    value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes_[at_ + static_cast<uint64_t>(i)];
    at_ += 8;
    return true;
  }
  const uint8_t* take(uint64_t count) {
    const uint8_t* start = bytes_ + at_;
    at_ += count;
    return start;
  }

 private:
  const uint8_t* bytes_;
  uint64_t length_;
  uint64_t at_ = 0;
};

std::vector<uint8_t> read_file_bytes(const std::u16string& path, const char* missing) {
  std::vector<uint8_t> bytes;
  if (platform::read_whole_file(path, max_journal_file, &bytes)) return bytes;
  if (platform::last_error() == platform::error_file_too_large)
    fail("packed delta journal exceeds buffer size");
  fail(missing);
}

void read_exact(platform::OsFile& file, uint8_t* out, uint64_t length) {
  uint64_t got = 0;
  while (got < length) {
    const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(length - got, copy_buffer_bytes));
    uint32_t done = 0;
    if (!file.read(out + got, chunk, &done)) throw_system_failure("delta read");
    if (done == 0) {
      platform::set_last_error(38);  // reached the end of the file
      throw_system_failure("delta read");
    }
    statistics::count_read(done);
    got += done;
  }
}

}  // namespace

void append_delta_journal(std::vector<uint8_t>& out, const DeltaJournal& delta) {
  out.insert(out.end(), {'P', 'M', 'D', 'E', 'L', 'T', 'A', '1'});
  put_u64(out, delta.original_size);
  put_u64(out, delta.intended_size);
  put_u64(out, delta.patches.size());
  for (const auto& patch : delta.patches) {
    put_u64(out, patch.offset);
    put_u64(out, patch.original.size());
    put_u64(out, patch.intended.size());
    out.insert(out.end(), patch.original.begin(), patch.original.end());
    out.insert(out.end(), patch.intended.begin(), patch.intended.end());
  }
}

DeltaJournal parse_delta_journal(const uint8_t* bytes, uint64_t length) {
  if (length < 8 || std::memcmp(bytes, "PMDELTA1", 8) != 0) fail("invalid delta journal magic");
  Cursor cursor(bytes, length);
  cursor.take(8);
  DeltaJournal delta;
  uint64_t count = 0;
  if (!cursor.u64(delta.original_size) || !cursor.u64(delta.intended_size) || !cursor.u64(count)) {
    fail("truncated delta journal");
  }
  if (count > UINT32_MAX || count > (length - 32) / 24) fail("invalid delta journal count");
  delta.patches.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    DeltaPatch patch;
    uint64_t original_length = 0;
    uint64_t intended_length = 0;
    if (!cursor.u64(patch.offset) || !cursor.u64(original_length) || !cursor.u64(intended_length)) {
      fail("truncated delta journal");
    }
    if (original_length > UINT32_MAX || intended_length > UINT32_MAX ||
        original_length > cursor.left()) {
      fail("invalid delta journal extent");
    }
    const uint8_t* original = cursor.take(original_length);
    patch.original.assign(original, original + original_length);
    if (intended_length > cursor.left()) fail("invalid delta journal extent");
    const uint8_t* intended = cursor.take(intended_length);
    patch.intended.assign(intended, intended + intended_length);
    delta.patches.push_back(std::move(patch));
  }
  if (cursor.left() != 0) fail("unexpected delta journal suffix");
  validate_delta(delta);
  return delta;
}

std::vector<uint8_t> build_delta_bundle(
    const std::vector<std::pair<uint32_t, const DeltaJournal*>>& entries) {
  uint64_t size = 16;
  const auto fits = [&](uint64_t more) {
    if (more > max_buffer - size) fail("packed delta journal exceeds buffer size");
    size += more;
  };
  for (const auto& [slot, delta] : entries) {
    if (delta == nullptr) fail("delta bundle entry is empty");
    fits(16);
    fits(32);
    for (const auto& patch : delta->patches) {
      fits(24);
      fits(patch.original.size());
      fits(patch.intended.size());
    }
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(size));
  out.insert(out.end(), {'P', 'M', 'D', 'L', 'B', 'N', 'D', '1'});
  put_u64(out, entries.size());
  for (const auto& [slot, delta] : entries) {
    put_u64(out, slot);
    const size_t length_at = out.size();
    put_u64(out, 0);
    const size_t start = out.size();
    append_delta_journal(out, *delta);
    const uint64_t length = out.size() - start;
    for (int i = 0; i < 4; ++i)
      out[length_at + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  }
  return out;
}

DeltaBundle parse_delta_bundle(const uint8_t* bytes, uint64_t length) {
  if (length < 16 || std::memcmp(bytes, "PMDLBND1", 8) != 0)
    fail("invalid packed delta journal magic");
  Cursor cursor(bytes, length);
  cursor.take(8);
  uint64_t count = 0;
  cursor.u64(count);
  if (count > UINT32_MAX || count > (length - 16) / 16) fail("invalid packed delta journal count");
  DeltaBundle bundle;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t slot = 0;
    uint64_t entry_length = 0;
    if (!cursor.u64(slot) || !cursor.u64(entry_length)) fail("truncated packed delta journal");
    if (slot > UINT32_MAX || entry_length > UINT32_MAX || entry_length > cursor.left()) {
      fail("invalid packed delta journal extent");
    }
    DeltaJournal delta = parse_delta_journal(cursor.take(entry_length), entry_length);
    if (!bundle.emplace(static_cast<uint32_t>(slot), std::move(delta)).second) {
      fail("duplicate packed delta journal slot");
    }
  }
  if (cursor.left() != 0) fail("unexpected packed delta journal suffix");
  return bundle;
}

DeltaBundle read_delta_bundle(const std::u16string& path) {
  const std::vector<uint8_t> bytes = read_file_bytes(path, "packed delta journal is missing");
  return parse_delta_bundle(bytes.data(), bytes.size());
}

DeltaJournal read_delta_journal_file(const std::u16string& path) {
  const std::vector<uint8_t> bytes = read_file_bytes(path, "delta journal is missing");
  return parse_delta_journal(bytes.data(), bytes.size());
}

void validate_delta(const DeltaJournal& delta) {
  const uint64_t original_size = delta.original_size;
  const uint64_t intended_size = delta.intended_size;
  const uint64_t bound = std::max(original_size, intended_size);
  uint64_t end = 0;
  uint64_t cover = intended_size;
  for (const auto& patch : delta.patches) {
    const uint64_t o = patch.offset;
    const uint64_t lo = patch.original.size();
    const uint64_t li = patch.intended.size();
    const uint64_t span = std::max(lo, li);
    if (span == 0 || o < end || o > bound || bound - o < span)
      fail("delta patches overlap or exceed file bounds");
    uint64_t inside = 0;
    if (o + span <= original_size) {
      inside = span;
    } else if (o < original_size) {
      inside = original_size - o;
    }
    if (lo != inside) fail("delta original/intended range invalid");
    if (li > 0 && (o > intended_size || li > intended_size - o))
      fail("delta original/intended range invalid");
    end = o + span;
    if (intended_size < original_size && o <= cover) cover = std::max(cover, o + lo);
  }
  if (original_size > intended_size && cover != original_size)
    fail("delta truncated tail has no undo bytes");
}

void coalesce_delta(DeltaJournal& delta) {
  std::vector<DeltaPatch> merged;
  merged.reserve(delta.patches.size());
  auto& patches = delta.patches;
  size_t i = 0;
  while (i < patches.size()) {
    DeltaPatch patch = std::move(patches[i]);
    size_t next = i + 1;
    if (patch.original.size() == patch.intended.size()) {
      uint64_t end = patch.offset + patch.original.size();
      while (next < patches.size() &&
             patches[next].original.size() == patches[next].intended.size() &&
             patches[next].offset == end) {
        if (patch.original.size() + patches[next].original.size() > max_buffer)
          fail("coalesced delta exceeds buffer size");
        end += patches[next].original.size();
        patch.original.insert(patch.original.end(), patches[next].original.begin(),
                              patches[next].original.end());
        patch.intended.insert(patch.intended.end(), patches[next].intended.begin(),
                              patches[next].intended.end());
        ++next;
      }
    } else if (patch.original.size() < patch.intended.size()) {
      while (next < patches.size() && patches[next].original.empty() &&
             patches[next].offset == patch.offset + patch.intended.size() &&
             patch.intended.size() < max_grow_run &&
             patch.intended.size() + patches[next].intended.size() <= max_grow_run) {
        patch.intended.insert(patch.intended.end(), patches[next].intended.begin(),
                              patches[next].intended.end());
        ++next;
      }
    }
    merged.push_back(std::move(patch));
    i = next;
  }
  patches = std::move(merged);
}

void seek_file(platform::OsFile& file, uint64_t offset, PositionCache* cache) {
  if (offset >= (uint64_t{1} << 63)) fail("delta offset overflow");
  if (cache != nullptr && *cache && **cache == offset) return;
  if (!file.seek(offset)) throw_system_failure("delta seek");
  statistics::count_seeks(1);
  if (cache != nullptr) *cache = offset;
}

void read_range_into(platform::OsFile& file, uint64_t offset, uint64_t length,
                     std::vector<uint8_t>& out) {
  // The buffer is sized from the length: a length no buffer can hold would otherwise be cut down
  // by the conversion to size_t while the read still fills all of it.
  if (length > out.max_size() || length > UINT64_MAX - offset) fail("delta read range overflow");
  seek_file(file, offset, nullptr);
  out.resize(static_cast<size_t>(length));
  read_exact(file, out.data(), length);
}

void validate_delta_originals(platform::OsFile& file, const DeltaJournal& delta) {
  validate_delta(delta);
  if (handle_file_size(file) != delta.original_size) fail("transaction original validation failed");
  size_t largest = 0;
  for (const auto& patch : delta.patches) largest = std::max(largest, patch.original.size());
  std::vector<uint8_t> buffer(std::min<size_t>(largest, copy_buffer_bytes));
  PositionCache cache;
  for (const auto& patch : delta.patches) {
    if (patch.original.empty()) continue;
    seek_file(file, patch.offset, &cache);
    bool same = true;
    for (size_t at = 0; at < patch.original.size(); at += buffer.size()) {
      const size_t chunk = std::min(buffer.size(), patch.original.size() - at);
      read_exact(file, buffer.data(), chunk);
      if (std::memcmp(buffer.data(), patch.original.data() + at, chunk) != 0) same = false;
    }
    cache = patch.offset + patch.original.size();
    if (!same) fail("transaction original validation failed");
  }
}

void apply_delta(platform::OsFile& file, const DeltaJournal& delta, DeltaApplication how) {
  PositionCache cache;
  for (const auto& patch : delta.patches) {
    const std::vector<uint8_t>& side = how.undo ? patch.original : patch.intended;
    if (side.empty()) continue;
    seek_file(file, patch.offset, &cache);
    write_all(file, side.data(), side.size(), "delta write", ZeroWrite::system_failure);
    statistics::count_write(side.size(), false);
    cache = patch.offset + side.size();
    reach_commit_step("delta-patch-written");
  }
  const uint64_t target = how.undo ? delta.original_size : delta.intended_size;
  if (handle_file_size(file) != target) {
    if (!file.seek(target) || !file.set_end_of_file()) throw_system_failure("delta resize");
  }
  if (how.sync && !file.flush()) throw_system_failure("delta sync");
}

std::vector<uint8_t> read_whole_file(platform::OsFile& file) {
  const uint64_t size = handle_file_size(file);
  if (size >= (uint64_t{1} << 32)) fail("transaction file is too large");
  if (!file.seek(0)) throw_system_failure("SetFilePointerEx");
  statistics::count_seeks(1);
  std::vector<uint8_t> out(static_cast<size_t>(size));
  uint64_t got = 0;
  while (got < size) {
    const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(size - got, copy_buffer_bytes));
    uint32_t done = 0;
    if (!file.read(out.data() + got, chunk, &done)) throw_system_failure("ReadFile");
    if (done == 0) fail("unexpected end of transaction file");
    statistics::count_read(done);
    got += done;
  }
  return out;
}

}  // namespace pelmora77::database
