// The built runtime library loaded as its host loads it: its snapshot functions are found by
// their ordinals only, and they answer through the plain interface as the snapshot does.
#include "runtime_library/exports/library_exports.h"
#include "runtime_library/configuration_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/shared_library.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/runtime_library_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::runtime_library {
namespace {

class LoadedRuntimeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    uint32_t error = 0;
    library_ =
        platform::load_shared_library(test::built_library_path(PELMORA_RUNTIME_LIBRARY), &error);
    ASSERT_NE(library_, nullptr) << "error " << error;
  }
  void TearDown() override {
    if (auto close = bind<SnapshotCloseFunction>(kSnapshotCloseOrdinal)) close();
    platform::free_shared_library(library_);
  }
  template <typename Function>
  Function bind(uint32_t ordinal) {
    return reinterpret_cast<Function>(platform::find_export_by_ordinal(library_, ordinal));
  }
  platform::SharedLibraryHandle library_ = nullptr;
};

TEST_F(LoadedRuntimeLibrary, ExportsItsSnapshotFunctionsByOrdinalOnly) {
  // Every plain function at n and n + 14: the same function under both numbers.
  for (uint32_t ordinal : {2511u, 2512u, 2513u, 2514u, 2515u, 2516u, 2517u, 2522u, 2523u, 2524u}) {
    void* second = platform::find_export_by_ordinal(library_, ordinal);
    EXPECT_NE(second, nullptr) << ordinal;
    EXPECT_EQ(platform::find_export_by_ordinal(library_, ordinal - kFirstSetOffset), second)
        << ordinal;
  }
  EXPECT_NE(platform::find_export_by_ordinal(library_, kSnapshotOpenWithDirectoryOrdinal), nullptr);
  // The module procedure calls are not there yet; nor is anything outside the interface.
  for (uint32_t ordinal : {1u, 617u, 2492u, 2493u, 2496u, 2504u, 2507u, 2518u, 2519u, 2520u, 2521u,
                           2525u, 2526u, 2527u, 2529u, 65536u}) {
    EXPECT_EQ(platform::find_export_by_ordinal(library_, ordinal), nullptr) << ordinal;
  }
  EXPECT_EQ(platform::find_export_by_ordinal(nullptr, kSnapshotFindEntryOrdinal), nullptr);
  EXPECT_EQ(platform::find_export_by_name(library_, "snapshot_open"), nullptr);
  EXPECT_EQ(platform::find_export_by_name(library_, "DefineTradeContext"), nullptr);

  EXPECT_EQ(bind<RuntimeAbiVersionFunction>(kRuntimeAbiVersionOrdinal)(), 0x00010001u);
  EXPECT_EQ(bind<SnapshotMaxChunkFunction>(kSnapshotMaxChunkOrdinal)(), 0x10000u);
}

// The four context definitions are found by their decorated names and only set bits; only a
// close clears them.
TEST_F(LoadedRuntimeLibrary, ContextDefinitionsSetTheirBitsUntilClose) {
  auto flags = bind<DefinedContextFlagsFunction>(kDefinedContextFlagsOrdinal);
  auto count = bind<SnapshotEntryCountFunction>(kSnapshotEntryCountOrdinal);
  auto close = bind<SnapshotCloseFunction>(kSnapshotCloseOrdinal);
  ASSERT_TRUE(flags && count && close);
  close();
  EXPECT_EQ(flags(), 0u);
  uint32_t expected = 0;
  for (const auto& definition : kContextDefinitionExports) {
    auto define = reinterpret_cast<ContextDefinitionFunction>(
        platform::find_export_by_name(library_, definition.name));
    ASSERT_NE(define, nullptr) << definition.name;
    define();
    define();
    expected |= definition.flag;
    EXPECT_EQ(flags(), expected) << definition.name;
  }
  EXPECT_EQ(expected, kAllContexts);
  close();
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(count(), 0u);
}

// A directory handed over by the host: its records are checked, then served from the host's
// own bytes through every entry function.
TEST_F(LoadedRuntimeLibrary, OpensFromTheHostsDirectoryAndServesItsBytes) {
  test::TempDir base;
  test::write_file(base / "1Zu7.MD", "the directory does not come from here");
  auto open = bind<SnapshotOpenWithDirectoryFunction>(kSnapshotOpenWithDirectoryOrdinal);
  auto count = bind<SnapshotEntryCountFunction>(kSnapshotEntryCountOrdinal);
  auto info = bind<SnapshotEntryInfoFunction>(kSnapshotEntryInfoOrdinal);
  auto preview = bind<SnapshotReadEntryFunction>(kSnapshotReadEntryOrdinal);
  auto read = bind<SnapshotReadChunkFunction>(kSnapshotReadChunkOrdinal);
  ASSERT_TRUE(open && count && info && preview && read);
  const std::u16string folder = test::wide(base.path());

  std::vector<uint8_t> module(70000);
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<uint8_t>(i % 253);
  const SnapshotDirectoryEntry directory[] = {
      {u"TypedText", kStorageEntry, 0, nullptr, 0},
      {u"TypedText/MD Programm text", kStreamEntry, module.size(), module.data(), 0},
      {u"TypedText/Empty", kStreamEntry, 0, nullptr, 0},
  };
  char16_t status[256] = {};
  EXPECT_EQ(open(folder.c_str(), u";authority=MD", 0, nullptr, 3, status, 256), 1);
  EXPECT_EQ(std::u16string(status), u"snapshot-directory-unavailable");
  EXPECT_EQ(open(folder.c_str(), u";authority=MD", 0, directory, 0, status, 256), 1);
  ASSERT_EQ(open(folder.c_str(), u";authority=MD", 1, directory, 3, status, 256), 0);
  EXPECT_EQ(std::u16string(status),
            u"replacement-pelmora-session-open; authority=MD; forced=no; cfb-streams=2; "
            u"cfb-storages=1; native-dependencies=none");
  ASSERT_EQ(count(), 3u);

  char16_t name[64] = {};
  int32_t kind = 0;
  uint64_t size = 0;
  ASSERT_EQ(info(1, name, 64, &kind, &size), 0);
  EXPECT_EQ(std::u16string(name), u"TypedText/MD Programm text");
  EXPECT_EQ(kind, kStreamEntry);
  EXPECT_EQ(size, module.size());

  uint32_t length = 0;
  EXPECT_EQ(preview(1, nullptr, 0, &length), 3);
  EXPECT_EQ(length, 65536u);
  std::vector<uint8_t> head(65536);
  ASSERT_EQ(preview(1, head.data(), 65536, &length), 0);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), module.begin()));
  EXPECT_EQ(preview(0, head.data(), 65536, &length), 4);

  uint32_t delivered = 0;
  ASSERT_EQ(read(1, 65536, 0, head.data(), 65536, &delivered, &size), 0);
  ASSERT_EQ(delivered, module.size() - 65536);
  EXPECT_TRUE(std::equal(head.begin(), head.begin() + delivered, module.begin() + 65536));
  EXPECT_EQ(read(2, 0, 0, head.data(), 10, &delivered, &size), 0);
  EXPECT_EQ(delivered, 0u);

  // One bad record refuses the whole directory and leaves the snapshot closed.
  const SnapshotDirectoryEntry damaged[] = {
      {u"TypedText", kStorageEntry, 0, nullptr, 0},
      {u"TypedText/Lost", kStreamEntry, 10, nullptr, 0},
  };
  EXPECT_EQ(open(folder.c_str(), u";authority=MD", 0, damaged, 2, status, 256), 3);
  EXPECT_EQ(std::u16string(status), u"snapshot-directory-invalid");
  EXPECT_EQ(count(), 0u);
}

TEST_F(LoadedRuntimeLibrary, OpensFindsAndReadsThroughThePlainInterface) {
  test::TempDir base;
  test::CompoundFileWriter writer;
  writer.add_stream(u"SubList/SubList_Number7/WorkBook/Dialog Stream", std::string("\x02"
                                                                                   "ok"));
  test::write_file(base / "1Zu7.MD", test::text(writer.write().bytes));
  auto open = bind<SnapshotOpenFunction>(kSnapshotOpenOrdinal);
  auto find = bind<SnapshotFindEntryFunction>(kSnapshotFindEntryOrdinal);
  auto read = bind<SnapshotReadChunkFunction>(kSnapshotReadChunkOrdinal);
  auto close = bind<SnapshotCloseFunction>(kSnapshotCloseOrdinal);
  ASSERT_TRUE(open && find && read && close);

  const std::u16string path = u"SubList/SubList_Number7/WorkBook/Dialog Stream";
  uint32_t index = 0;
  EXPECT_EQ(find(path.c_str(), &index), 1);

  const std::u16string folder = test::wide(base.path());
  char16_t status[256] = {};
  ASSERT_EQ(open(folder.c_str(), u";authority=MD", 0, status, 256), 0);
  EXPECT_EQ(std::u16string(status).substr(0, 33), u"replacement-pelmora-session-open;");
  // A short status buffer keeps what fits and its terminator.
  char16_t tiny[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(open(folder.c_str(), u"", 0, tiny, 4), 1);
  EXPECT_EQ(std::u16string(tiny), u"inv");

  EXPECT_EQ(find(u"", &index), 3);
  EXPECT_EQ(find(nullptr, &index), 3);
  EXPECT_EQ(find(path.c_str(), nullptr), 3);
  EXPECT_EQ(find(u"SubList/Missing", &index), 2);
  ASSERT_EQ(find(path.c_str(), &index), 0);

  uint32_t delivered = 1;
  uint64_t size = 0;
  ASSERT_EQ(read(index, 0, 0, nullptr, 0, &delivered, &size), 0);
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(size, 3u);
  uint8_t bytes[3] = {};
  ASSERT_EQ(read(index, 1, 0, bytes, 2, &delivered, &size), 0);
  EXPECT_EQ(std::string(bytes, bytes + 2), "ok");
  // The high half of the offset counts: 2^32 + 1 lies far past the end.
  EXPECT_EQ(read(index, 1, 1, bytes, 2, &delivered, &size), 5);

  close();
  EXPECT_EQ(find(path.c_str(), &index), 1);
}

}  // namespace
}  // namespace pelmora77::runtime_library
