// Shared reading, positioned reads, file facts and the flushed write and replace of files.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace pelmora77::platform {
namespace {

TEST(PlatformFileTest, ReadsAtPositionsWhileOthersWrite) {
  test::TempDir dir;
  const auto path = dir / "data.bin";
  test::write_file(path, "0123456789");
  ReadOnlyFile file;
  ASSERT_TRUE(file.open(path.u16string()));
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(3, buffer, 4), std::optional<size_t>(4));
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(file.read_at(8, buffer, 8), std::optional<size_t>(2));  // short at the end
  EXPECT_EQ(file.size(), std::optional<uint64_t>(10));
  {
    // Another writer may change the file while it is open for reading.
    std::ofstream writer(path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.good());
    writer << "ab";
  }
  EXPECT_EQ(file.size(), std::optional<uint64_t>(12));
  EXPECT_FALSE(ReadOnlyFile().open((dir / "missing").u16string()));
  EXPECT_FALSE(ReadOnlyFile().open(dir.path().u16string()));
}

TEST(PlatformFileTest, ReportsSizeAndWriteTimeOfRegularFilesOnly) {
  test::TempDir dir;
  const auto target = dir / "target.bin";
  test::write_file(target, "new contents");
  const auto info = file_info(target.u16string());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->size, 12u);
  EXPECT_GT(info->write_time, 116444736000000000LL);  // after 1970 in 1601-based units
  EXPECT_FALSE(file_info(dir.path().u16string()).has_value());
  EXPECT_FALSE(file_info((dir / "missing").u16string()).has_value());
}

TEST(PlatformFileTest, TempFolderIsAnExistingFolder) {
  const std::u16string folder = temp_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder)));
}

}  // namespace
}  // namespace pelmora77::platform
