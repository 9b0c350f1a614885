// The configuration snapshot over a configuration file written by the test's compound-file
// writer: which mode texts and folders open it, how entries are listed and found, and the
// ranged reads with their edge results.
#include "runtime_library/configuration_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace pelmora77::runtime_library
