// Table names resolved to files of a base folder, and file identities captured and re-checked.
#include "storage/dbf/ib_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

namespace fs = std::filesystem;

TEST(IbFilesTest, ResolvesNamesInAnyCase) {
  test::TempDir dir;
  test::write_file(dir / "1sjourn.dbf", "x");
  test::write_file(dir / "1sjourn.cdx", "x");
  EXPECT_EQ(resolve_dbf_table_path(dir.path(), "1SJOURN"), dir / "1sjourn.dbf");
  EXPECT_EQ(resolve_dbf_table_path(dir.path(), "1sjourn.Dbf"), dir / "1sjourn.dbf");
}

TEST(IbFilesTest, RefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"", "../1SJOURN", "a/b", "a\\b", ".."}) {
    EXPECT_EQ(error_of([&] { resolve_dbf_table_path("/nonexistent-folder", name); }),
              "invalid physical DBF table name")
        << name;
  }
}

TEST(IbFilesTest, FallsBackToSubfoldersOnceAndRefusesLinks) {
  test::TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  test::write_file(dir / "a" / "SC1.DBF", "x");
  EXPECT_EQ(resolve_dbf_table_path(dir.path(), "sc1"), dir / "a" / "SC1.DBF");
  test::write_file(dir / "b" / "sc1.dbf", "x");
  EXPECT_EQ(error_of([&] { resolve_dbf_table_path(dir.path(), "sc1"); }),
            "ambiguous DBF table: sc1");
  EXPECT_EQ(error_of([&] { resolve_dbf_table_path(dir.path(), "sc2"); }),
            "DBF table not found: sc2");
  EXPECT_EQ(list_ib_files(dir.path(), ".dbf").size(), 2u);
#ifndef _WIN32
  test::write_file(dir / "TOP.DBF", "x");
  fs::create_symlink(dir / "a", dir / "link");
  EXPECT_EQ(resolve_dbf_table_path(dir.path(), "top"), dir / "TOP.DBF");
  EXPECT_EQ(error_of([&] {
              resolve_dbf_table_path(dir.path(), "sc1");
            }).rfind("symlink is not allowed in IB: ", 0),
            0u);
#endif
  EXPECT_EQ(
      error_of([&] { list_ib_files(dir / "none", ".DBF"); }).rfind("IB directory not found: ", 0),
      0u);
}

TEST(IbFilesTest, Sha256OfEmptyAndChunkSizedFiles) {
  test::TempDir dir;
  test::write_file(dir / "empty", "");
  EXPECT_EQ(sha256_file(dir / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  test::write_file(dir / "abc", "abc");
  EXPECT_EQ(sha256_file(dir / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  test::write_file(dir / "chunk", std::string(65536, 'a'));
  test::write_file(dir / "chunk1", std::string(65537, 'a'));
  EXPECT_NE(sha256_file(dir / "chunk"), sha256_file(dir / "chunk1"));
  EXPECT_EQ(sha256_file(dir / "chunk").size(), 64u);
  EXPECT_EQ(error_of([&] { sha256_file(dir / "missing"); }).rfind("cannot open for hashing: ", 0),
            0u);
}

TEST(IbFilesTest, VerificationCatchesChangesOfContentSizeAndPresence) {
  test::TempDir dir;
  test::write_file(dir / "t.dbf", "abcdef");
  const auto identities = capture_file_identities({dir / "t.dbf"});
  ASSERT_EQ(identities.size(), 1u);
  EXPECT_EQ(identities[0].size, 6u);
  EXPECT_NO_THROW(verify_file_identities(identities));

  test::write_file(dir / "t.dbf", "abcdeF");  // same size, other bytes
  EXPECT_EQ(
      error_of([&] { verify_file_identities(identities); }).rfind("input changed during read: ", 0),
      0u);
  test::write_file(dir / "t.dbf", "abcdefg");
  EXPECT_EQ(
      error_of([&] { verify_file_identities(identities); }).rfind("input changed during read: ", 0),
      0u);
  fs::remove(dir / "t.dbf");
  EXPECT_EQ(error_of([&] {
              verify_file_identities(identities);
            }).rfind("input file disappeared during operation: ", 0),
            0u);
  test::write_file(dir / "t.dbf", "abcdef");  // re-created with identical bytes
  EXPECT_NO_THROW(verify_file_identities(identities));
  EXPECT_EQ(error_of([&] {
              capture_file_identities({dir / "gone"});
            }).rfind("selected file disappeared: ", 0),
            0u);
}

}  // namespace
}  // namespace pelmora77::database
