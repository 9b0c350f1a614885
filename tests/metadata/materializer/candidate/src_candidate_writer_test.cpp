#include "metadata/materializer/candidate/src_candidate_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "metadata/materializer/candidate/parallel_for.h"
#include "platform/fault_injection.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::configuration_materializer {
namespace {

namespace fs = std::filesystem;
using test_probe::materializer_code_of;
using test_probe::materializer_failure_of;

constexpr const char* kEmptySha256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string utf8_of(const std::u8string& text) { return std::string(text.begin(), text.end()); }

std::vector<std::string> tree_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(utf8_of(fs::relative(entry.path(), folder).generic_u8string()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

PlannedFile planned(std::u16string relpath, std::string content) {
  return PlannedFile{std::move(relpath), u"test", u"Metadata/Stream", u"exact-payload-v1",
                     std::vector<uint8_t>(content.begin(), content.end())};
}

TEST(SrcCandidateWriter, EmptySetGivesTheTwoFixedFoldersAndAnEmptyManifest) {
  test::TempDir temp;
  std::vector<CandidateManifestEntry> manifest(1);
  ProjectionStats stats;
  write_src_candidate(test::wide(temp.path()), {}, manifest, nullptr, &stats);
  EXPECT_TRUE(manifest.empty());
  EXPECT_EQ(tree_entries(temp.path()), (std::vector<std::string>{"Интерфейсы", "Права"}));
  EXPECT_EQ(stats.candidate_write_count, 1u);
  EXPECT_EQ(stats.candidate_check_count, 1u);
  EXPECT_EQ(stats.planned_files, 0u);
}

TEST(SrcCandidateWriter, FilesAreWrittenWithASortedManifestAndReadBack) {
  test::TempDir temp;
  CandidateSet set;
  add_candidate_file(set, u"b", u"k", u"s", u"t", {'x'});
  add_candidate_file(set, u"A_b", u"k", u"s", u"t", {});
  add_candidate_file(set, u"Z", u"k", u"s", u"t", {});
  add_candidate_file(set, u"A\\b", u"k", u"s", u"t", {});
  add_candidate_text_file(set, u"Справочники\\Валюты\\Валюты.txt", u"metadata-object",
                          u"Metadata/Main MetaData Stream", u"metadata-object-v1", u"Рубль\r\n");
  add_candidate_file(set, u"Права\\Админ.txt", u"rights-profile", u"UserDef/Rights", u"t",
                     std::vector<uint8_t>(3 * 1024 * 1024 + 5, 0x41));
  std::vector<CandidateManifestEntry> manifest;
  ProjectionStats stats;
  write_src_candidate(test::wide(temp.path()), set.files, manifest, nullptr, &stats);

  std::vector<std::u16string> order;
  for (const auto& entry : manifest) order.push_back(entry.relpath);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"A\\b", u"A_b", u"Z", u"b", u"Права\\Админ.txt",
                                                u"Справочники\\Валюты\\Валюты.txt"}));
  EXPECT_EQ(manifest[1].size, 0u);
  EXPECT_EQ(manifest[1].sha256, kEmptySha256);
  EXPECT_EQ(manifest[3].size, 1u);
  EXPECT_EQ(manifest[4].size, 3u * 1024 * 1024 + 5);
  EXPECT_EQ(manifest[5].kind, u"metadata-object");
  EXPECT_EQ(manifest[5].source_stream, u"Metadata/Main MetaData Stream");
  EXPECT_EQ(manifest[5].transformation, u"metadata-object-v1");
  EXPECT_EQ(test::file_bytes(temp / u"Справочники" / u"Валюты" / u"Валюты.txt"),
            (std::vector<uint8_t>{0xD0, 0xF3, 0xE1, 0xEB, 0xFC, 0x0D, 0x0A}));
  EXPECT_EQ(test::file_bytes(temp / u"Права" / u"Админ.txt").size(), 3u * 1024 * 1024 + 5);
  EXPECT_EQ(stats.planned_files, 6u);
  EXPECT_EQ(stats.planned_bytes, 3u * 1024 * 1024 + 5 + 1 + 7);
}

TEST(SrcCandidateWriter, PathsLeavingTheRootAreRefusedBeforeAnythingIsCreated) {
  for (const std::u16string& relpath :
       {std::u16string(u"\\x"), std::u16string(u"..\\x"), std::u16string(u"a\\..\\..\\x\\y"),
        std::u16string(u"C:\\x")}) {
    SCOPED_TRACE(std::string(relpath.begin(), relpath.end()));
    test::TempDir temp;
    const fs::path root = temp / "Src";
    fs::create_directory(root);
    std::vector<CandidateManifestEntry> manifest;
    EXPECT_EQ(materializer_failure_of([&] {
                write_src_candidate(test::wide(root), {planned(relpath, "1")}, manifest, nullptr,
                                    nullptr);
              }),
              std::make_pair(std::u16string(u"candidate_path_escape"), relpath));
    EXPECT_EQ(tree_entries(temp.path()),
              (std::vector<std::string>{"Src", "Src/Интерфейсы", "Src/Права"}));
  }
}

TEST(SrcCandidateWriter, AnExistingTargetIsNeverOverwritten) {
  test::TempDir temp;
  test::write_file(temp / "x.txt", "old");
  std::vector<CandidateManifestEntry> manifest;
  const std::u16string target = test::wide(temp / "x.txt");
  EXPECT_EQ(materializer_failure_of([&] {
              write_src_candidate(test::wide(temp.path()), {planned(u"x.txt", "new")}, manifest,
                                  nullptr, nullptr);
            }),
            std::make_pair(std::u16string(u"candidate_write_failed"),
                           u"Could not create candidate file: " + target));
  EXPECT_EQ(test::read_file(temp / "x.txt"), "old");
}

TEST(SrcCandidateWriter, AFailedWriteIsReported) {
  test::TempDir temp;
  const std::u16string path = test::wide(temp / "y.bin");
  platform::fault::FaultPlan plan(platform::fault::operation_bit(platform::fault::Operation::write),
                                  1, 5);
  EXPECT_EQ(materializer_failure_of([&] {
              write_candidate_file(path, {1, 2, 3}, true);
            }),
            std::make_pair(std::u16string(u"candidate_write_failed"),
                           u"Could not write candidate file: " + path));
}

TEST(SrcCandidateWriter, CancellationStopsBeforeAnyPlannedFolder) {
  test::TempDir temp;
  std::atomic<bool> cancel{true};
  std::vector<CandidateManifestEntry> manifest;
  EXPECT_EQ(materializer_failure_of([&] {
              write_src_candidate(test::wide(temp.path()), {planned(u"Отчеты\\a.txt", "")},
                                  manifest, &cancel, nullptr);
            }),
            std::make_pair(std::u16string(u"cancelled"),
                           std::u16string(u"Создание Src отменено до публикации.")));
  EXPECT_EQ(tree_entries(temp.path()), (std::vector<std::string>{"Интерфейсы", "Права"}));
  test::TempDir empty;
  EXPECT_EQ(materializer_code_of([&] {
              write_src_candidate(test::wide(empty.path()), {}, manifest, &cancel, nullptr);
            }),
            u"no failure");
}

TEST(SrcCandidateWriter, TheTreeCheckFindsEveryDifferenceFromTheManifest) {
  struct Case {
    const char* title;
    std::function<void(const fs::path&)> damage;
    std::u16string code;
  };
  const std::vector<Case> cases = {
      {"untouched", [](const fs::path&) {}, u""},
      {"owner marker is not part of the tree",
       [](const fs::path& root) {
         test::write_file(root / ".pelmora77-materialization-owned", "owner");
       },
       u""},
      {"stray file", [](const fs::path& root) { test::write_file(root / u"Отчеты" / "b.txt", ""); },
       u"candidate_unplanned_file"},
      {"marker below the root is a stray file",
       [](const fs::path& root) {
         test::write_file(root / u"Отчеты" / ".pelmora77-materialization-owned", "");
       },
       u"candidate_unplanned_file"},
      {"stray empty folder", [](const fs::path& root) { fs::create_directory(root / u"Лишний"); },
       u"candidate_unplanned_directory"},
      {"missing file", [](const fs::path& root) { fs::remove(root / u"Отчеты" / "a.txt"); },
       u"candidate_manifest_incomplete"},
      {"missing fixed folder", [](const fs::path& root) { fs::remove(root / u"Права"); },
       u"candidate_manifest_incomplete"},
      {"changed content",
       [](const fs::path& root) { test::write_file(root / u"Отчеты" / "a.txt", "ABC"); },
       u"candidate_manifest_mismatch"},
      {"longer content",
       [](const fs::path& root) { test::write_file(root / u"Отчеты" / "a.txt", "abcd"); },
       u"candidate_manifest_mismatch"},
      {"file replaced by a folder",
       [](const fs::path& root) {
         fs::remove(root / u"Отчеты" / "a.txt");
         fs::create_directory(root / u"Отчеты" / "a.txt");
       },
       u"candidate_unplanned_directory"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    test::TempDir temp;
    std::vector<CandidateManifestEntry> manifest;
    write_src_candidate(test::wide(temp.path()), {planned(u"Отчеты\\a.txt", "abc")}, manifest,
                        nullptr, nullptr);
    item.damage(temp.path());
    const std::u16string marker = test::wide(temp / ".pelmora77-materialization-owned");
    const std::u16string code = materializer_code_of(
        [&] { check_candidate_tree(test::wide(temp.path()), manifest, marker); });
    EXPECT_EQ(code, item.code.empty() ? u"no failure" : item.code);
  }
}

TEST(SrcCandidateWriter, ALinkInTheTreeIsRefused) {
  test::TempDir temp;
  std::vector<CandidateManifestEntry> manifest;
  write_src_candidate(test::wide(temp.path()), {planned(u"Отчеты\\a.txt", "abc")}, manifest,
                      nullptr, nullptr);
  std::error_code error;
  fs::create_directory_symlink(temp / u"Отчеты", temp / u"Права" / "link", error);
  if (error) GTEST_SKIP() << "links cannot be made here";
  EXPECT_EQ(materializer_failure_of(
                [&] { check_candidate_tree(test::wide(temp.path()), manifest, u""); }),
            std::make_pair(std::u16string(u"candidate_reparse"),
                           std::u16string(u"Candidate Src contains a reparse point.")));
}

TEST(SrcCandidateWriter, PathWithinComparesWholeElementsIgnoringCase) {
  EXPECT_TRUE(path_within(u"C:\\Base\\Src\\a", u"C:\\Base\\Src"));
  EXPECT_TRUE(path_within(u"c:/base/SRC", u"C:\\Base\\Src"));
  EXPECT_TRUE(path_within(u"C:\\Base\\Src\\x\\..\\y", u"C:\\Base\\Src"));
  EXPECT_FALSE(path_within(u"C:\\Base\\Src2\\a", u"C:\\Base\\Src"));
  EXPECT_FALSE(path_within(u"C:\\Base\\Src\\..\\x", u"C:\\Base\\Src"));
  EXPECT_FALSE(path_within(u"C:\\Base", u"C:\\Base\\Src"));
  EXPECT_FALSE(path_within(u"D:\\Base\\Src", u"C:\\Base\\Src"));
}

TEST(ParallelFor, TheLowestFailedIndexIsReportedAndEveryItemRuns) {
  std::vector<std::atomic<int>> runs(64);
  EXPECT_EQ(materializer_failure_of([&] {
              run_parallel_for(runs.size(), nullptr, [&](size_t i) {
                ++runs[i];
                if (i == 7 || i == 40)
                  throw_failure(u"item_failed", std::u16string(1, u'0' + i % 10));
              });
            }),
            std::make_pair(std::u16string(u"item_failed"), std::u16string(u"7")));
  for (const auto& count : runs) EXPECT_EQ(count.load(), 1);

  std::atomic<bool> cancel{false};
  std::atomic<int> done{0};
  EXPECT_EQ(materializer_code_of([&] {
              run_parallel_for(1000, &cancel, [&](size_t) {
                if (++done == 3) cancel = true;
              });
            }),
            u"cancelled");
  EXPECT_LT(done.load(), 1000);
  cancel = true;
  EXPECT_EQ(materializer_code_of([&] { run_parallel_for(0, &cancel, [](size_t) {}); }),
            u"no failure");
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
