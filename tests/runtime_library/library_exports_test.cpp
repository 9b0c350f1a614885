// The built runtime library loaded as its host loads it: its snapshot functions are found by
// their ordinals only, and they answer through the plain interface as the snapshot does.
#include "runtime_library/exports/library_exports.h"

#include <gtest/gtest.h>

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
  for (uint32_t ordinal : {kSnapshotFindEntryOrdinal, kSnapshotReadChunkOrdinal,
                           kSnapshotCloseOrdinal, kSnapshotOpenOrdinal}) {
    EXPECT_NE(platform::find_export_by_ordinal(library_, ordinal), nullptr) << ordinal;
  }
  for (uint32_t ordinal : {1u, 2512u, 2514u, 2516u, 65536u}) {
    EXPECT_EQ(platform::find_export_by_ordinal(library_, ordinal), nullptr) << ordinal;
  }
  EXPECT_EQ(platform::find_export_by_ordinal(nullptr, kSnapshotFindEntryOrdinal), nullptr);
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
