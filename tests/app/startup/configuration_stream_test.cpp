// Whole snapshot entries read in chunks: against a scripted chunk function for every answer
// the library may give, and against the built runtime library over a configuration file.
#include "app/startup/configuration_stream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/shared_library.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/runtime_library_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

// What the scripted library answers: an entry of `total` bytes (byte i is i mod 251), with
// one fault switched on at a time.
struct Script {
  uint64_t total = 0;
  int32_t size_result = 0;
  uint32_t size_delivered = 0;  // what the size query reports as delivered
  int fail_call = -1;           // the chunk call (0 = first after the size query) that fails
  int changed_total_call = -1;  // the chunk call that reports another total
  int short_call = -1;          // the chunk call that delivers one byte less
  std::vector<std::pair<uint64_t, uint32_t>> chunks = {};  // (offset, count) asked for
};
Script* script = nullptr;

int32_t scripted_chunk(uint32_t, uint32_t low, uint32_t high, uint8_t* buffer, uint32_t count,
                       uint32_t* read, uint64_t* size) {
  const uint64_t offset = (uint64_t{high} << 32) | low;
  if (buffer == nullptr && count == 0) {
    *read = script->size_delivered;
    *size = script->total;
    return script->size_result;
  }
  const int call = static_cast<int>(script->chunks.size());
  script->chunks.emplace_back(offset, count);
  if (call == script->fail_call) return 6;
  for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>((offset + i) % 251);
  *read = call == script->short_call ? count - 1 : count;
  *size = call == script->changed_total_call ? script->total + 1 : script->total;
  return 0;
}

TEST(ConfigurationStream, ReadsInChunksAndRefusesEveryIncompleteAnswer) {
  struct Case {
    const char* name;
    Script script;
    uint64_t max_size;
    bool ok;
    size_t chunk_calls;
  } cases[] = {
      {"empty entry", {.total = 0}, 100, true, 0},
      {"one byte", {.total = 1}, 100, true, 1},
      {"exactly one chunk", {.total = 65536}, 0x400000, true, 1},
      {"one byte more: two chunks", {.total = 65537}, 0x400000, true, 2},
      {"at the maximum", {.total = 70000}, 70000, true, 2},
      {"above the maximum, nothing read", {.total = 70001}, 70000, false, 0},
      {"above 32 bits", {.total = 0x100000000ull}, UINT64_MAX, false, 0},
      {"size query fails", {.total = 10, .size_result = 1}, 100, false, 0},
      {"size query delivers bytes", {.total = 10, .size_delivered = 1}, 100, false, 0},
      {"a chunk fails", {.total = 65537, .fail_call = 1}, 0x400000, false, 2},
      {"the entry changed", {.total = 65537, .changed_total_call = 1}, 0x400000, false, 2},
      {"a chunk comes back short", {.total = 65537, .short_call = 0}, 0x400000, false, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    script = &c.script;
    std::vector<uint8_t> bytes;
    uint64_t size = 99;
    EXPECT_EQ(read_configuration_stream_with(scripted_chunk, 3, c.max_size, &bytes, &size), c.ok);
    EXPECT_EQ(c.script.chunks.size(), c.chunk_calls);
    if (!c.ok) {
      EXPECT_EQ(size, 99u);
      continue;
    }
    EXPECT_EQ(size, c.script.total);
    ASSERT_EQ(bytes.size(), c.script.total);
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i % 251) << i;
    uint64_t expected_offset = 0;
    for (const auto& [offset, count] : c.script.chunks) {
      EXPECT_EQ(offset, expected_offset);
      EXPECT_LE(count, kSnapshotChunkSize);
      expected_offset += count;
    }
  }
  script = nullptr;
}

TEST(ConfigurationStream, MissingFunctionHandleOrOutputsFail) {
  Script quiet{.total = 4};
  script = &quiet;
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  EXPECT_FALSE(read_configuration_stream_with(nullptr, 0, 100, &bytes, &size));
  EXPECT_FALSE(read_configuration_stream_with(scripted_chunk, 0, 100, nullptr, &size));
  EXPECT_FALSE(read_configuration_stream_with(scripted_chunk, 0, 100, &bytes, nullptr));
  EXPECT_FALSE(read_configuration_stream(nullptr, 0, 100, &bytes, &size));
  EXPECT_TRUE(read_configuration_stream_with(scripted_chunk, 0, 100, &bytes, &size));
  script = nullptr;
}

TEST(ConfigurationStream, ReadsAnEntryOfTheBuiltRuntimeLibrary) {
  test::TempDir base;
  std::vector<uint8_t> stream(65537);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i % 253);
  test::CompoundFileWriter writer;
  writer.add_stream(u"Metadata/Main MetaData Stream", stream);
  test::write_file(base / "1Zu7.MD", test::text(writer.write().bytes));

  auto library = platform::load_shared_library(test::built_library_path(PELMORA_RUNTIME_LIBRARY));
  ASSERT_NE(library, nullptr);
  const auto open = reinterpret_cast<runtime_library::SnapshotOpenFunction>(
      platform::find_export_by_ordinal(library, runtime_library::kSnapshotOpenOrdinal));
  const auto find = reinterpret_cast<runtime_library::SnapshotFindEntryFunction>(
      platform::find_export_by_ordinal(library, runtime_library::kSnapshotFindEntryOrdinal));
  const auto close = reinterpret_cast<runtime_library::SnapshotCloseFunction>(
      platform::find_export_by_ordinal(library, runtime_library::kSnapshotCloseOrdinal));
  ASSERT_TRUE(open && find && close);
  const std::u16string folder = test::wide(base.path());
  ASSERT_EQ(open(folder.c_str(), u";authority=MD", 0, nullptr, 0), 0);
  uint32_t index = 0;
  ASSERT_EQ(find(u"Metadata/Main MetaData Stream", &index), 0);

  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  EXPECT_TRUE(read_configuration_stream(library, index, 0x400000, &bytes, &size));
  EXPECT_EQ(size, stream.size());
  EXPECT_EQ(bytes, stream);
  EXPECT_FALSE(read_configuration_stream(library, index, 65536, &bytes, &size));
  uint32_t storage = 0;
  ASSERT_EQ(find(u"Metadata", &storage), 0);
  EXPECT_FALSE(read_configuration_stream(library, storage, 0x400000, &bytes, &size));
  close();
  platform::free_shared_library(library);
}

}  // namespace
}  // namespace pelmora77
