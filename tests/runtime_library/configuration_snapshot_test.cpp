// The configuration snapshot over a configuration file written by the test's compound-file
// writer: which mode texts and folders open it, how entries are listed and found, and the
// ranged reads with their edge results.
#include "runtime_library/configuration_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/compound_file_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::runtime_library {
namespace {

namespace fs = std::filesystem;

void write_configuration(const fs::path& folder, const test::CompoundFileWriter& writer) {
  const auto image = writer.write();
  test::write_file(folder / "1Zu7.MD", test::text(image.bytes));
}

test::CompoundFileWriter small_configuration() {
  test::CompoundFileWriter writer;
  writer.add_stream(u"Metadata/Main MetaData Stream", std::string("{\"MainDataContDef\"}"));
  writer.add_stream(u"Document/Document_Number12/WorkBook/Dialog Stream", std::string("\x03"
                                                                                      "abc"));
  return writer;
}

std::vector<std::u16string> names(const ConfigurationSnapshot& snapshot) {
  std::vector<std::u16string> result;
  for (const auto& entry : snapshot.entries) result.push_back(entry.name);
  return result;
}

TEST(ConfigurationSnapshot, OpenAnswersEveryModeAndFolderWithItsResultAndStatus) {
  test::TempDir md_base;
  write_configuration(md_base.path(), small_configuration());
  test::TempDir src_base;
  fs::create_directories(src_base / "Src");
  test::write_file(src_base / "Src" / u8"ОбъектыМетаданных.txt", "");
  test::TempDir both;
  write_configuration(both.path(), small_configuration());
  fs::create_directories(both / "Src");
  test::TempDir empty;
  test::TempDir damaged;
  test::write_file(damaged / "1Zu7.MD", "not a compound file");

  struct Case {
    const char* name;
    const fs::path* folder;
    std::u16string mode;
    int32_t result;
    std::u16string status;
  } cases[] = {
      {"md", &md_base.path(), u"DOVORUZUDI;authority=MD", 0,
       u"replacement-pelmora-session-open; authority=MD; forced=no; cfb-streams=2; "
       u"cfb-storages=4; native-dependencies=none"},
      {"src", &src_base.path(), u"DOVORUZUDI;authority=Src", 0,
       u"replacement-pelmora-session-open; authority=Src; cfb-not-opened; "
       u"native-dependencies=none"},
      {"not a base", &empty.path(), u";authority=MD", 1, u"invalid-database-or-mode"},
      {"no mode", &md_base.path(), u"", 1, u"invalid-database-or-mode"},
      {"no authority", &md_base.path(), u"DOVORUZUDI", 2,
       u"configuration-authority-missing-or-ambiguous"},
      {"two authorities", &md_base.path(), u";authority=MD;authority=Src", 2,
       u"configuration-authority-missing-or-ambiguous"},
      {"forced Src", &src_base.path(), u";authority=Src;force-md=1", 2,
       u"forced-MD-requires-MD-authority"},
      {"Src beside MD", &both.path(), u";authority=MD", 3,
       u"selected-MD-authority-invalidated-by-Src"},
      {"forced past Src", &both.path(), u";authority=MD;force-md=1", 0,
       u"replacement-pelmora-session-open; authority=MD; forced=yes; cfb-streams=2; "
       u"cfb-storages=4; native-dependencies=none"},
      {"Src tree gone", &md_base.path(), u";authority=Src", 3,
       u"selected-Src-authority-disappeared"},
      {"damaged file", &damaged.path(), u";authority=MD", 3,
       u"1Zu7.MD structured storage open failed; compound-document-truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigurationSnapshot snapshot;
    std::u16string status;
    EXPECT_EQ(open_snapshot(snapshot, test::wide(*c.folder), c.mode, status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(snapshot.open, c.result == 0);
  }
}

TEST(ConfigurationSnapshot, RefusedModesKeepAnOpenSnapshotAndFailedReadsCloseIt) {
  test::TempDir base;
  write_configuration(base.path(), small_configuration());
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  const size_t count = snapshot.entries.size();

  EXPECT_EQ(
      open_snapshot(snapshot, test::wide(base.path()), u";authority=MD;authority=Src", status), 2);
  EXPECT_TRUE(snapshot.open);
  EXPECT_EQ(snapshot.entries.size(), count);

  test::write_file(base / "1Zu7.MD", "damaged");
  EXPECT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 3);
  EXPECT_FALSE(snapshot.open);
  EXPECT_TRUE(snapshot.entries.empty());
}

TEST(ConfigurationSnapshot, EntriesListEachStorageBeforeItsContentsAndAreFoundByExactPath) {
  test::TempDir base;
  write_configuration(base.path(), small_configuration());
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  const auto listed = names(snapshot);
  ASSERT_EQ(listed.size(), 6u);
  const auto position = [&](std::u16string_view name) {
    return std::find(listed.begin(), listed.end(), name) - listed.begin();
  };
  EXPECT_LT(position(u"Document"), position(u"Document/Document_Number12"));
  EXPECT_LT(position(u"Document/Document_Number12/WorkBook"),
            position(u"Document/Document_Number12/WorkBook/Dialog Stream"));

  struct Case {
    std::u16string path;
    int32_t result;
  } cases[] = {
      {u"Document/Document_Number12/WorkBook/Dialog Stream", kSnapshotOk},
      {u"Metadata", kSnapshotOk},
      {u"document/Document_Number12/WorkBook/Dialog Stream", kSnapshotNotFound},
      {u"/Metadata", kSnapshotNotFound},
      {u"Metadata/", kSnapshotNotFound},
  };
  for (const auto& c : cases) {
    uint32_t index = 99;
    EXPECT_EQ(find_entry(snapshot, c.path, index), c.result);
    if (c.result == kSnapshotOk) {
      EXPECT_EQ(listed[index], c.path);
    }
  }
  close_snapshot(snapshot);
  uint32_t index = 0;
  EXPECT_EQ(find_entry(snapshot, u"Metadata", index), kSnapshotNotOpen);
}

TEST(ConfigurationSnapshot, ChunkReadsCheckTheirArgumentsAndStopAtTheEnd) {
  test::TempDir base;
  write_configuration(base.path(), small_configuration());
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  uint32_t stream = 0;
  uint32_t storage = 0;
  ASSERT_EQ(find_entry(snapshot, u"Document/Document_Number12/WorkBook/Dialog Stream", stream), 0);
  ASSERT_EQ(find_entry(snapshot, u"Document", storage), 0);

  uint8_t buffer[8] = {};
  struct Case {
    const char* name;
    uint32_t index;
    uint64_t offset;
    bool with_buffer;
    uint32_t count;
    int32_t result;
    uint32_t read;
    uint64_t size;
  } cases[] = {
      {"size only", stream, 0, false, 0, kSnapshotOk, 0, 4},
      {"whole", stream, 0, true, 4, kSnapshotOk, 4, 4},
      {"cut to the end", stream, 2, true, 8, kSnapshotOk, 2, 4},
      {"offset at the end", stream, 4, true, 4, kSnapshotOk, 0, 4},
      {"offset past the end", stream, 5, true, 4, kSnapshotOffsetBeyondEnd, 0, 4},
      {"count above a chunk", stream, 0, true, 65537, kSnapshotBadArgument, 0, 0},
      {"count without buffer", stream, 0, false, 1, kSnapshotBadArgument, 0, 0},
      {"storage", storage, 0, true, 1, kSnapshotNotStream, 0, 0},
      {"bad index", 1000, 0, true, 1, kSnapshotNotFound, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t read = 77;
    uint64_t size = 77;
    EXPECT_EQ(read_chunk(snapshot, c.index, c.offset, c.with_buffer ? buffer : nullptr, c.count,
                         &read, &size),
              c.result);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(size, c.size);
  }
  ASSERT_EQ(read_chunk(snapshot, stream, 1, buffer, 3, nullptr, nullptr), kSnapshotBadArgument);
  uint32_t read = 0;
  uint64_t size = 0;
  ASSERT_EQ(read_chunk(snapshot, stream, 1, buffer, 3, &read, &size), kSnapshotOk);
  EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
}

TEST(ConfigurationSnapshot, AStreamTooLargeToHoldIsReadAgainFromTheFile) {
  test::TempDir base;
  test::CompoundFileWriter writer;
  std::vector<uint8_t> large(kMaxHeldStream + 1);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  writer.add_stream(u"Big", large);
  write_configuration(base.path(), writer);
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  ASSERT_EQ(snapshot.entries.size(), 1u);
  EXPECT_FALSE(snapshot.entries[0].held);
  EXPECT_EQ(snapshot.entries[0].preview.size(), kPreviewSize);

  std::vector<uint8_t> tail(kMaxChunk);
  uint32_t read = 0;
  uint64_t size = 0;
  const uint64_t offset = large.size() - 100;
  ASSERT_EQ(read_chunk(snapshot, 0, offset, tail.data(), kMaxChunk, &read, &size), kSnapshotOk);
  EXPECT_EQ(size, large.size());
  ASSERT_EQ(read, 100u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 100, large.begin() + offset));

  // The file changed under the snapshot: the range is no longer there.
  test::CompoundFileWriter shorter;
  shorter.add_stream(u"Big", std::string("x"));
  write_configuration(base.path(), shorter);
  EXPECT_EQ(read_chunk(snapshot, 0, offset, tail.data(), 100, &read, &size), kSnapshotReadFailed);
  EXPECT_EQ(read, 0u);
}

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 4093);
  return bytes;
}

// A whole stream through chunk reads of at most kMaxChunk bytes.
std::vector<uint8_t> read_whole(const ConfigurationSnapshot& snapshot, uint32_t index) {
  std::vector<uint8_t> bytes(snapshot.entries[index].size);
  uint64_t offset = 0;
  while (offset < bytes.size()) {
    uint32_t read = 0;
    uint64_t size = 0;
    const uint32_t count =
        static_cast<uint32_t>(std::min<uint64_t>(kMaxChunk, bytes.size() - offset));
    if (read_chunk(snapshot, index, offset, bytes.data() + offset, count, &read, &size) != 0 ||
        read != count) {
      return {};
    }
    offset += count;
  }
  return bytes;
}

// At most 4 MiB per stream and 32 MiB in all are held; every other stream is read from the file
// by its sectors and comes back whole.
TEST(ConfigurationSnapshot, HoldsStreamsWithinTheLimitsAndReadsTheRestFromTheFile) {
  test::TempDir base;
  test::CompoundFileWriter writer;
  std::map<std::u16string, std::vector<uint8_t>> streams;
  for (int i = 0; i < 9; ++i) {
    streams[u"Big/S" + std::u16string(1, char16_t(u'0' + i))] =
        pattern(kMaxHeldStream, static_cast<uint8_t>(i));
  }
  streams[u"Over"] = pattern(kMaxHeldStream + 1, 77);
  for (const auto& [name, bytes] : streams) writer.add_stream(name, bytes);
  write_configuration(base.path(), writer);
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  uint64_t held = 0;
  int not_held = 0;
  for (uint32_t i = 0; i < snapshot.entries.size(); ++i) {
    const SnapshotEntry& entry = snapshot.entries[i];
    if (entry.kind != kStreamEntry) continue;
    SCOPED_TRACE(std::string(entry.name.begin(), entry.name.end()));
    EXPECT_EQ(entry.preview.size(), kPreviewSize);
    if (entry.held) {
      held += entry.content.size();
      EXPECT_LE(entry.content.size(), kMaxHeldStream);
    } else {
      ++not_held;
      EXPECT_TRUE(entry.content.empty());
    }
    EXPECT_EQ(read_whole(snapshot, i), streams.at(entry.name));
  }
  EXPECT_EQ(held, kHeldStreamBudget);
  EXPECT_EQ(not_held, 2);
}

// A range of a stream that lies in runs apart in the file is joined from each of them.
TEST(ConfigurationSnapshot, ARangeIsJoinedFromTheRunsOfTheFile) {
  test::TempDir base;
  write_configuration(base.path(), small_configuration());
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  const std::string file = test::read_file(base / "1Zu7.MD");
  SnapshotEntry entry;
  entry.kind = kStreamEntry;
  entry.extents = {{600, 10}, {100, 5}, {2000, 20}};
  entry.size = 35;
  const std::string expected = file.substr(600, 10) + file.substr(100, 5) + file.substr(2000, 20);
  struct Case {
    uint64_t offset;
    uint32_t count;
  } cases[] = {{0, 35}, {8, 4}, {10, 5}, {12, 10}, {34, 1}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(c.count);
    ASSERT_TRUE(read_stream_range(snapshot, entry, c.offset, bytes.data(), c.count)) << c.offset;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected.substr(c.offset, c.count));
  }
  std::vector<uint8_t> bytes(36);
  EXPECT_FALSE(read_stream_range(snapshot, entry, 0, bytes.data(), 36));
}

// No handle stays on the configuration file: it can be renamed and deleted while the snapshot
// is open, and a stream that is not held can no longer be read once the file is gone or
// replaced.
TEST(ConfigurationSnapshot, LeavesNoHandleOnTheConfigurationFile) {
  test::TempDir base;
  test::CompoundFileWriter writer;
  const std::vector<uint8_t> big = pattern(kMaxHeldStream + 10, 5);
  writer.add_stream(u"Big", big);
  writer.add_stream(u"Small", std::string("held"));
  write_configuration(base.path(), writer);
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  uint32_t index = 0;
  ASSERT_EQ(find_entry(snapshot, u"Big", index), 0);
  EXPECT_EQ(read_whole(snapshot, index), big);

  std::error_code error;
  fs::rename(base / "1Zu7.MD", base / "1Zu7.MD.moved", error);
  ASSERT_FALSE(error) << error.message();
  fs::rename(base / "1Zu7.MD.moved", base / "1Zu7.MD", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(read_whole(snapshot, index), big);

  ASSERT_TRUE(fs::remove(base / "1Zu7.MD", error)) << error.message();
  uint8_t byte = 0;
  uint32_t read = 9;
  uint64_t size = 0;
  EXPECT_EQ(read_chunk(snapshot, index, 0, &byte, 1, &read, &size), kSnapshotReadFailed);
  EXPECT_EQ(read, 0u);
  uint32_t small = 0;
  ASSERT_EQ(find_entry(snapshot, u"Small", small), 0);
  EXPECT_EQ(read_whole(snapshot, small), std::vector<uint8_t>({'h', 'e', 'l', 'd'}));
}

// The host's directory records: each defect refuses the whole directory and closes an open
// snapshot; the records that pass become entries served from the host's bytes.
TEST(ConfigurationSnapshot, AHandedOverDirectoryIsCheckedRecordByRecord) {
  test::TempDir base;
  write_configuration(base.path(), small_configuration());
  const std::u16string folder = test::wide(base.path());
  const uint8_t bytes[4] = {1, 2, 3, 4};
  const SnapshotDirectoryEntry storage{u"S", kStorageEntry, 0, nullptr, 0};
  struct Case {
    const char* name;
    SnapshotDirectoryEntry record;
    std::u16string status;
  } cases[] = {
      {"stream", {u"S/A", kStreamEntry, 4, bytes, 0}, u""},
      {"empty stream without data", {u"S/A", kStreamEntry, 0, nullptr, 0}, u""},
      {"stream without data",
       {u"S/A", kStreamEntry, 10, nullptr, 0},
       u"snapshot-directory-invalid"},
      {"no name", {nullptr, kStreamEntry, 4, bytes, 0}, u"snapshot-directory-invalid"},
      {"empty name", {u"", kStreamEntry, 4, bytes, 0}, u"snapshot-directory-invalid"},
      {"kind 5", {u"S/A", 5, 4, bytes, 0}, u"snapshot-directory-invalid"},
      {"size above 4 GiB",
       {u"S/A", kStreamEntry, 1ull << 32, bytes, 0},
       u"snapshot-directory-invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigurationSnapshot snapshot;
    std::u16string status;
    ASSERT_EQ(open_snapshot(snapshot, folder, u";authority=MD", status), 0);
    const SnapshotDirectoryEntry directory[] = {storage, c.record};
    const int32_t result =
        open_snapshot_with_directory(snapshot, folder, u";authority=MD", directory, 2, status);
    if (!c.status.empty()) {
      EXPECT_EQ(result, 3);
      EXPECT_EQ(status, c.status);
      EXPECT_FALSE(snapshot.open);
      continue;
    }
    ASSERT_EQ(result, 0) << std::string(status.begin(), status.end());
    ASSERT_EQ(snapshot.entries.size(), 2u);
    EXPECT_TRUE(snapshot.entries[1].caller_supplied);
    EXPECT_EQ(read_whole(snapshot, 1), std::vector<uint8_t>(bytes, bytes + c.record.size));
  }
  // More records than a snapshot may hold.
  std::vector<SnapshotDirectoryEntry> many(kMaxEntries + 1, storage);
  ConfigurationSnapshot snapshot;
  std::u16string status;
  EXPECT_EQ(open_snapshot_with_directory(snapshot, folder, u";authority=MD", many.data(),
                                         kMaxEntries + 1, status),
            3);
  EXPECT_EQ(status, u"snapshot-directory-too-large");
  // A Src folder beside the file overrules the handed-over directory unless MD is forced.
  fs::create_directories(base / "Src");
  const SnapshotDirectoryEntry one[] = {storage};
  EXPECT_EQ(open_snapshot_with_directory(snapshot, folder, u";authority=MD", one, 1, status), 3);
  EXPECT_EQ(status, u"selected-MD-authority-invalidated-by-Src");
  EXPECT_EQ(
      open_snapshot_with_directory(snapshot, folder, u";authority=MD;force-md=1", one, 1, status),
      0);
}

// Names and previews: kind and size come back even when the name does not fit; the preview
// length is told before the buffer is looked at.
TEST(ConfigurationSnapshot, EntryInfoAndPreviewTellSizesBeforeCheckingBuffers) {
  test::TempDir base;
  write_configuration(base.path(), small_configuration());
  ConfigurationSnapshot snapshot;
  std::u16string status;
  ASSERT_EQ(open_snapshot(snapshot, test::wide(base.path()), u";authority=MD", status), 0);
  uint32_t index = 0;
  const std::u16string path = u"Document/Document_Number12/WorkBook/Dialog Stream";
  ASSERT_EQ(find_entry(snapshot, path, index), 0);

  std::vector<char16_t> name(path.size() + 1, u'x');
  int32_t kind = 0;
  uint64_t size = 0;
  EXPECT_EQ(entry_info(snapshot, index, name.data(), path.size(), &kind, &size), 3);
  EXPECT_EQ(name[0], u'\0');
  EXPECT_EQ(kind, kStreamEntry);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(entry_info(snapshot, index, name.data(), 0, nullptr, nullptr), 3);
  ASSERT_EQ(entry_info(snapshot, index, name.data(), path.size() + 1, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(name.data()), path);
  EXPECT_EQ(entry_info(snapshot, 1000, name.data(), 64, &kind, &size), 2);

  uint32_t length = 0;
  uint8_t buffer[4] = {};
  EXPECT_EQ(read_entry(snapshot, index, nullptr, 0, &length), 3);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(read_entry(snapshot, index, buffer, 3, &length), 3);
  ASSERT_EQ(read_entry(snapshot, index, buffer, 4, nullptr), 0);
  EXPECT_EQ(std::string(buffer, buffer + 4), std::string("\x03"
                                                         "abc"));
  uint32_t storage = 0;
  ASSERT_EQ(find_entry(snapshot, u"Document", storage), 0);
  EXPECT_EQ(read_entry(snapshot, storage, buffer, 4, &length), 4);
  close_snapshot(snapshot);
  EXPECT_EQ(read_entry(snapshot, index, buffer, 4, &length), 1);
  EXPECT_EQ(entry_info(snapshot, index, name.data(), 64, &kind, &size), 1);
}

}  // namespace
}  // namespace pelmora77::runtime_library
