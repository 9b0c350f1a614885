#include "metadata/materializer/candidate/candidate_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/metadata/materializer/materializer_failure_probe.h"

namespace pelmora77::configuration_materializer {
namespace {

using test_probe::materializer_code_of;
using test_probe::materializer_failure_of;

void add_empty_candidate(CandidateSet& set, const std::u16string& relpath) {
  add_candidate_file(set, relpath, u"test", u"", u"", {});
}

TEST(CandidateSet, RelativePathsAreNormalisedOrRefused) {
  struct Case {
    std::u16string relpath;
    std::u16string stored;  // empty: refused as unsafe
    std::u16string message;
  };
  const std::u16string path_message = u"Materialization plan contains an unsafe path.";
  const std::u16string component_message = u"Materialization plan contains an unsafe component.";
  const std::vector<Case> cases = {
      {u"a\\.\\b", u"a\\b", u""},
      {u"a/b//c", u"a\\b\\c", u""},
      {u"a\\x\\..\\b", u"a\\b", u""},
      {u"\\x", u"\\x", u""},  // kept here, refused by the writer
      {u"..\\x", u"", component_message},
      {u"a\\..\\..\\x", u"", component_message},
      {u"a\\", u"", component_message},
      {u"a\\.", u"", component_message},
      {u"a\\b\\..", u"", component_message},
      {u"a\\..", u"", component_message},
      {u".", u"", component_message},
      {u"C:x", u"", path_message},
      {u"C:\\x", u"", path_message},
      {u"\\\\server\\share\\x", u"", path_message},
      {u"", u"", path_message},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(std::string(item.relpath.begin(), item.relpath.end()));
    CandidateSet set;
    if (!item.stored.empty()) {
      add_empty_candidate(set, item.relpath);
      ASSERT_EQ(set.files.size(), 1u);
      EXPECT_EQ(set.files[0].relpath, item.stored);
      continue;
    }
    EXPECT_EQ(materializer_failure_of([&] { add_empty_candidate(set, item.relpath); }),
              std::make_pair(std::u16string(u"canonical_path_unsafe"), item.message));
    EXPECT_TRUE(set.files.empty());
  }
}

TEST(CandidateSet, NamesCollideByCaseKeyAcrossFilesAndFolders) {
  struct Case {
    const char* title;
    std::vector<std::u16string> added;
    std::u16string refused;
    std::u16string code;
  };
  const std::vector<Case> cases = {
      {"reserved root folder", {}, u"Интерфейсы", u"canonical_path_type_collision"},
      {"reserved root folder in another case", {}, u"права", u"canonical_path_type_collision"},
      {"same file in another case",
       {u"Отчеты\\Касса.mxl"},
       u"ОТЧЕТЫ\\касса.MXL",
       u"canonical_name_collision"},
      {"file over an implied folder",
       {u"Отчеты\\Касса.mxl"},
       u"Отчеты",
       u"canonical_path_type_collision"},
      {"folder over a file", {u"Отчеты"}, u"Отчеты\\Касса.mxl", u"canonical_path_type_collision"},
      {"deep folder over a file",
       {u"Справочники\\Валюты"},
       u"справочники\\ВАЛЮТЫ\\Форма\\x.txt",
       u"canonical_path_type_collision"},
      {"file under a reserved folder is fine", {}, u"Права\\Админ.txt", u""},
      {"е and ё are different names", {u"Отчеты\\е.txt"}, u"Отчеты\\ё.txt", u""},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    CandidateSet set;
    for (const std::u16string& relpath : item.added) add_empty_candidate(set, relpath);
    const size_t before = set.files.size();
    const auto failure = materializer_failure_of([&] { add_empty_candidate(set, item.refused); });
    if (item.code.empty()) {
      EXPECT_EQ(failure.first, u"no failure");
      continue;
    }
    EXPECT_EQ(failure, std::make_pair(item.code, item.refused));
    EXPECT_EQ(set.files.size(), before);
  }
}

TEST(CandidateSet, TextFilesAreStoredAsWindows1251AndMergedWithTheSameChecks) {
  CandidateSet set;
  add_candidate_text_file(set, u"Права/Бухгалтер.txt", u"rights-profile", u"UserDef/Rights",
                          u"rights-text-v1", u"Да\r\n");
  ASSERT_EQ(set.files.size(), 1u);
  const PlannedFile& file = set.files[0];
  EXPECT_EQ(file.relpath, u"Права\\Бухгалтер.txt");
  EXPECT_EQ(file.kind, u"rights-profile");
  EXPECT_EQ(file.source_stream, u"UserDef/Rights");
  EXPECT_EQ(file.transformation, u"rights-text-v1");
  EXPECT_EQ(file.bytes, (std::vector<uint8_t>{0xC4, 0xE0, 0x0D, 0x0A}));
  EXPECT_EQ(
      materializer_code_of([&] { add_candidate_text_file(set, u"x.txt", u"k", u"", u"", u"日"); }),
      u"canonical_name_not_cp1251");

  CandidateSet worker;
  add_candidate_file(worker, u"Новый.txt", u"k", u"s", u"t", {1, 2});
  add_candidate_file(worker, u"права\\бухгалтер.TXT", u"k", u"s", u"t", {});
  EXPECT_EQ(materializer_code_of([&] { merge_candidate_files(set, worker.files); }),
            u"canonical_name_collision");
  ASSERT_EQ(set.files.size(), 2u);  // the first worker file went in before the collision
  EXPECT_EQ(set.files[1].bytes, (std::vector<uint8_t>{1, 2}));
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
