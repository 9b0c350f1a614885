// Folders and paths through the platform layer, and the fault seam under its file calls: what
// a path names, folders made, listed and removed, canonical spellings, whole-file reads with a
// bound, and a chosen call failing the way the system's failure looks.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/os_file.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::platform {
namespace {

namespace fs = std::filesystem;

std::u16string wide(const fs::path& path) {
#ifdef _WIN32
  const std::wstring& text = path.native();
  return std::u16string(text.begin(), text.end());
#else
  return path.u16string();
#endif
}

TEST(PlatformFileSystem, PathInfoTellsFilesFoldersAndMissingPathsApart) {
  test::TempDir dir;
  test::write_file(dir / "five.bin", "12345");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    PathKind kind;
    uint64_t size;
  };
  for (const Case& item :
       {Case{"five.bin", PathKind::file, 5}, Case{"folder", PathKind::directory, 0},
        Case{"missing", PathKind::missing, 0}, Case{"missing/below", PathKind::missing, 0},
        Case{"five.bin/below", PathKind::missing, 0}}) {
    PathInfo info;
    ASSERT_TRUE(path_info(wide(dir / item.name), &info)) << item.name;
    EXPECT_EQ(info.kind, item.kind) << item.name;
    EXPECT_EQ(info.size, item.size) << item.name;
  }
  PathInfo file;
  ASSERT_TRUE(path_info(wide(dir / "five.bin"), &file));
  EXPECT_EQ(file.write_time, file_info(wide(dir / "five.bin"))->write_time);
}

TEST(PlatformFileSystem, FoldersAreCreatedListedAndRemovedOnlyWhenEmpty) {
  test::TempDir dir;
  const fs::path deep = dir / "a" / "b" / "c";
  ASSERT_TRUE(create_folders(wide(deep)));
  ASSERT_TRUE(create_folders(wide(deep)));  // existing folders are no failure
  bool created = true;
  ASSERT_TRUE(create_folder(wide(deep), &created));
  EXPECT_FALSE(created);
  ASSERT_TRUE(create_folder(wide(dir / "a" / "d"), &created));
  EXPECT_TRUE(created);
  test::write_file(dir / "a" / "file.txt", "x");
  EXPECT_FALSE(create_folder(wide(dir / "a" / "file.txt"), &created));
  EXPECT_FALSE(create_folders(wide(dir / "a" / "file.txt" / "below")));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(list_folder(wide(dir / "a"), &entries));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& x, const FolderEntry& y) { return x.name < y.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, u"b");
  EXPECT_EQ(entries[0].kind, PathKind::directory);
  EXPECT_EQ(entries[1].name, u"d");
  EXPECT_EQ(entries[2].name, u"file.txt");
  EXPECT_EQ(entries[2].kind, PathKind::file);
  EXPECT_FALSE(entries[2].reparse_point);
  EXPECT_FALSE(list_folder(wide(dir / "missing"), &entries));

  EXPECT_FALSE(remove_folder(wide(dir / "a" / "b")));  // not empty
  EXPECT_TRUE(remove_folder(wide(deep)));
  EXPECT_TRUE(remove_folder(wide(dir / "a" / "b")));
  EXPECT_FALSE(fs::exists(dir / "a" / "b"));
}

TEST(PlatformFileSystem, CanonicalSpellingsResolveDotsAndMissingTails) {
  test::TempDir dir;
  fs::create_directories(dir / "base" / "sub");
  std::u16string base;
  ASSERT_TRUE(canonical_path(wide(dir / "base"), &base));
  std::u16string same;
  ASSERT_TRUE(canonical_path(wide(dir / "base" / "sub" / ".." / "." / ""), &same));
  EXPECT_EQ(fs::path(same), fs::path(base));
  EXPECT_FALSE(canonical_path(wide(dir / "base" / "missing"), &same));

  std::u16string weak;
  ASSERT_TRUE(weakly_canonical_path(wide(dir / "base" / "sub" / ".." / "new" / "x.dbf"), &weak));
  EXPECT_EQ(fs::path(weak), fs::path(base) / "new" / "x.dbf");
  ASSERT_TRUE(weakly_canonical_path(wide(dir / "base"), &weak));
  EXPECT_EQ(weak, base);
  std::u16string absolute;
  ASSERT_TRUE(absolute_path(u"relative.txt", &absolute));
  EXPECT_TRUE(fs::path(absolute).is_absolute());
}

TEST(PlatformFileSystem, WholeFilesAreReadUpToTheCallersBound) {
  test::TempDir dir;
  test::write_file(dir / "ten.bin", "0123456789");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file(wide(dir / "ten.bin"), 10, &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  EXPECT_FALSE(read_whole_file(wide(dir / "ten.bin"), 9, &bytes));
  EXPECT_EQ(last_error(), error_file_too_large);
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(read_whole_file(wide(dir / "missing.bin"), 10, &bytes));
  EXPECT_EQ(last_error(), error_file_not_found);
}

// A code no real call of this test would report.
constexpr uint32_t kChosenError = 1784;

TEST(PlatformFaultInjection, TheChosenCallOfTheChosenKindsFailsWithTheChosenCode) {
  test::TempDir dir;
  OsFile file;
  FileOpenOptions options;
  options.access = FileAccess::read_write;
  options.disposition = FileDisposition::create_always;
  ASSERT_TRUE(file.open(wide(dir / "data.bin"), options));
  uint32_t done = 7;
  {
    // Reads are not chosen: only the second write fails, and nothing is written by it.
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), 2, kChosenError);
    EXPECT_TRUE(file.write("ab", 2, &done));
    EXPECT_FALSE(file.write("cd", 2, &done));
    EXPECT_EQ(last_error(), kChosenError);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(file.write("ef", 2, &done));
    EXPECT_TRUE(file.flush());
    EXPECT_EQ(plan.calls(), 3u);
    EXPECT_EQ(plan.failures(), 1u);
  }
  EXPECT_EQ(test::read_file(dir / "data.bin"), "abef");
  {
    // From the chosen call on, every call of the kinds fails: a device that went away.
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::move) |
                              fault::operation_bit(fault::Operation::create_folder),
                          1, kChosenError, fault::Persistence::from_then_on);
    bool created = false;
    EXPECT_FALSE(create_folder(wide(dir / "folder"), &created));
    EXPECT_EQ(last_error(), kChosenError);
    EXPECT_FALSE(move_file(wide(dir / "data.bin"), wide(dir / "moved.bin"), {.replace = true}));
    EXPECT_EQ(plan.failures(), 2u);
    plan.disarm();
    EXPECT_TRUE(move_file(wide(dir / "data.bin"), wide(dir / "moved.bin"), {.replace = true}));
  }
  EXPECT_FALSE(fs::exists(dir / "folder"));
  EXPECT_TRUE(fs::exists(dir / "moved.bin"));
  bool created = false;
  EXPECT_TRUE(create_folder(wide(dir / "folder"), &created));  // disarmed once the plan ends
}

}  // namespace
}  // namespace pelmora77::platform
