// The snapshot of a base's table files: which files it holds, and when two snapshots differ.
#include "app/shell/base_file_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

TEST(BaseFileSnapshot, HoldsTheTableFilesOnly) {
  test::TempDir dir;
  for (const char* name : {"1Zu7.MD", "1Zu7.DD", "1SJOURN.CDX", "sc20.dbf", "DT50.Fpt", "X.DBT",
                           "1zu7.lck", "users.usr", "README"})
    test::write_file(dir / name, "x");
  std::filesystem::create_directories(dir / "SUB.DBF");
  const BaseFileSnapshot snapshot = snapshot_base_files(test::wide(dir.path()));
  ASSERT_TRUE(snapshot.valid);
  std::vector<std::u16string> names;
  for (const auto& [name, stamp] : snapshot.files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"1SJOURN.CDX", u"1Zu7.DD", u"1Zu7.MD", u"DT50.Fpt",
                                                u"X.DBT", u"sc20.dbf"}));
  EXPECT_EQ(snapshot.files.at(u"sc20.dbf").size, 1u);
}

TEST(BaseFileSnapshot, AGrownOrTouchedTableChangesItAndAMissingFolderIsInvalid) {
  test::TempDir dir;
  test::write_file(dir / "SC20.DBF", "x");
  const std::u16string folder = test::wide(dir.path());
  const BaseFileSnapshot first = snapshot_base_files(folder);
  EXPECT_TRUE(same_base_files(first, snapshot_base_files(folder)));
  test::write_file(dir / "SC20.DBF", "xy");
  const BaseFileSnapshot grown = snapshot_base_files(folder);
  EXPECT_FALSE(same_base_files(first, grown));
  std::filesystem::last_write_time(
      dir / "SC20.DBF", std::filesystem::last_write_time(dir / "SC20.DBF") + std::chrono::hours(1));
  EXPECT_FALSE(same_base_files(grown, snapshot_base_files(folder)));
  test::write_file(dir / "notes.txt", "changed");
  const BaseFileSnapshot other = snapshot_base_files(folder);
  EXPECT_TRUE(same_base_files(other, snapshot_base_files(folder)));

  const BaseFileSnapshot missing = snapshot_base_files(folder + u"/nowhere");
  EXPECT_FALSE(missing.valid);
  EXPECT_TRUE(missing.files.empty());
  EXPECT_FALSE(same_base_files(missing, missing));
}

}  // namespace
}  // namespace pelmora77
