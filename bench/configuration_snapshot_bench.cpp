// Reading every stream of a configuration file through the runtime library's snapshot, in the
// chunks its host asks for (at most 64 KiB), against reading the file and parsing all its streams
// directly. The file has 300 module-sized streams, 16 streams of 2 MiB (the held-bytes budget
// runs out among them) and 4 streams of 6 MiB (never held): the streams not held are read from
// the file by their sectors, one opening of the file per chunk. Each benchmark reports "ratio",
// its time per iteration divided by the direct read measured in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "platform/file_system.h"
#include "runtime_library/configuration_snapshot.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace {

using namespace pelmora77;

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7 + i / 509);
  return bytes;
}

const test::TempDir& base() {
  static const test::TempDir folder;
  static const bool written = [] {
    test::CompoundFileWriter writer;
    for (uint32_t i = 0; i < 300; ++i) {
      writer.add_stream(u"TypedText/Module" + test::wide(std::to_string(i)) + u"/MD Programm text",
                        pattern(2000 + (i % 40) * 400, i));
    }
    for (uint32_t i = 0; i < 16; ++i) {
      writer.add_stream(u"Forms/Form" + test::wide(std::to_string(i)), pattern(2 << 20, 500 + i));
    }
    for (uint32_t i = 0; i < 4; ++i) {
      writer.add_stream(u"Pictures/Large" + test::wide(std::to_string(i)),
                        pattern(6 << 20, 900 + i));
    }
    test::write_file(folder / "1Zu7.MD", test::text(writer.write().bytes));
    return true;
  }();
  (void)written;
  return folder;
}

std::u16string folder() { return test::wide(base().path()); }

// Reads the file and every stream of it in one pass; the bytes of all streams.
uint64_t read_directly() {
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(folder() + u"/1Zu7.MD", 1u << 30, &bytes)) return 0;
  const auto parsed = compound_document::parse(bytes);
  uint64_t total = 0;
  for (const auto& entry : parsed.document.entries) total += entry.data.size();
  return total;
}

// Every stream of an open snapshot in chunks of at most 64 KiB.
uint64_t read_through(const runtime_library::ConfigurationSnapshot& snapshot, bool held_only,
                      bool others_only) {
  std::vector<uint8_t> chunk(runtime_library::kMaxChunk);
  uint64_t total = 0;
  for (uint32_t index = 0; index < snapshot.entries.size(); ++index) {
    const auto& entry = snapshot.entries[index];
    if (entry.kind != runtime_library::kStreamEntry) continue;
    if ((held_only && !entry.held) || (others_only && entry.held)) continue;
    for (uint64_t offset = 0; offset < entry.size;) {
      uint32_t read = 0;
      uint64_t size = 0;
      const uint32_t count = static_cast<uint32_t>(
          std::min<uint64_t>(runtime_library::kMaxChunk, entry.size - offset));
      if (runtime_library::read_chunk(snapshot, index, offset, chunk.data(), count, &read, &size) !=
          0) {
        return 0;
      }
      benchmark::DoNotOptimize(chunk.data());
      offset += read;
      total += read;
    }
  }
  return total;
}

double direct_seconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(read_directly());
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

template <typename Body>
void run_with_ratio(benchmark::State& state, Body body) {
  const double baseline = direct_seconds();
  uint64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) bytes = body();
  const double per_iteration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["ratio"] = per_iteration / baseline;
  state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
}

void BM_DirectReadOfAllStreams(benchmark::State& state) {
  run_with_ratio(state, [] { return read_directly(); });
}
BENCHMARK(BM_DirectReadOfAllStreams)->Unit(benchmark::kMillisecond);

// The host's whole road: open the snapshot, then read every stream in chunks.
void BM_SnapshotOpenAndChunkedReadOfAllStreams(benchmark::State& state) {
  run_with_ratio(state, [] {
    runtime_library::ConfigurationSnapshot snapshot;
    std::u16string status;
    if (runtime_library::open_snapshot(snapshot, folder(), u";authority=MD", status) != 0)
      return 0ull;
    return static_cast<unsigned long long>(read_through(snapshot, false, false));
  });
}
BENCHMARK(BM_SnapshotOpenAndChunkedReadOfAllStreams)->Unit(benchmark::kMillisecond);

const runtime_library::ConfigurationSnapshot& open_snapshot() {
  static const runtime_library::ConfigurationSnapshot snapshot = [] {
    runtime_library::ConfigurationSnapshot opened;
    std::u16string status;
    runtime_library::open_snapshot(opened, folder(), u";authority=MD", status);
    return opened;
  }();
  return snapshot;
}

// Reads of an open snapshot: the held streams from memory, the others from the file.
void BM_SnapshotChunkedReadOfHeldStreams(benchmark::State& state) {
  run_with_ratio(state, [] { return read_through(open_snapshot(), true, false); });
}
BENCHMARK(BM_SnapshotChunkedReadOfHeldStreams)->Unit(benchmark::kMillisecond);

void BM_SnapshotChunkedReadOfStreamsNotHeld(benchmark::State& state) {
  run_with_ratio(state, [] { return read_through(open_snapshot(), false, true); });
}
BENCHMARK(BM_SnapshotChunkedReadOfStreamsNotHeld)->Unit(benchmark::kMillisecond);

}  // namespace
