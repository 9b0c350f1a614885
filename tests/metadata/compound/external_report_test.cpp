// External report files: a whole report opens with its metadata, form, module and pages; each
// damaged or missing part gives its one code; the profile picks the main page.
#include "metadata/compound/external_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "tests/metadata/md/metadata_fixture.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::external_report {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const std::u16string& text) {
  const std::string encoded = *text::encode_cp1251_strict(text);
  return std::vector<uint8_t>(encoded.begin(), encoded.end());
}

// The streams of a report, by name; nullopt leaves a stream out.
using ReportStreams = std::map<std::u16string, std::optional<std::vector<uint8_t>>>;

ReportStreams good_report() {
  const std::vector<uint8_t> dialog =
      test::file_bytes(test::source_folder() / ".." / "tools" / "demo_base" / "Src" /
                       fs::u8path("Справочники/Товары/Список.fls/Форма.frm"));
  return {
      {u"Main MetaData Stream",
       test::frame_archive_payload(bytes_of(test::metadata_fixture_text()))},
      {u"Dialog Stream", test::frame_archive_payload(dialog)},
      {u"MD Programm text", test::deflate_stored(bytes_of(u"Процедура Сформировать()\r\n"))},
      {u"Container.Contents",
       bytes_of(u"{{\"Container.Contents\",{\"Moxcel.Worksheet\",\"Page.2\",\"Итоги\",\"\"},"
                u"{\"Moxcel.Worksheet\",\"Page.10\",\"\",\"\"},"
                u"{\"Moxcel.Worksheet\",\"Page.1\",\"Таблица\",\"\"}}}")},
      {u"Page.1", std::vector<uint8_t>{1}},
      {u"Page.2", std::vector<uint8_t>{2, 2}},
      {u"Page.10", std::vector<uint8_t>{10, 10, 10}},
      {u"Page.77", std::vector<uint8_t>{77}},  // not declared: ignored
  };
}

std::u16string profile_naming(const std::u16string& table) {
  return u"{{\"MoxelName\",\"" + table +
         u"\",\"\"},{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},{\"Entry\",\"1\",\"\"},"
         u"{\"MoxelNextMode\",\"0\",\"\"},}";
}

std::u16string write_report(const test::TempDir& dir, const ReportStreams& streams,
                            const char* name = "report.ert") {
  test::CompoundFileWriter writer;
  for (const auto& [stream, bytes] : streams) {
    if (bytes) writer.add_stream(stream, *bytes);
  }
  const std::vector<uint8_t> file = writer.write().bytes;
  test::write_file(dir / name, std::string(file.begin(), file.end()));
  return test::wide(dir / name);
}

TEST(ExternalReport, AWholeReportOpensWithItsMetadataFormModuleAndPagesInNameOrder) {
  test::TempDir dir;
  ReportStreams streams = good_report();
  streams[u"Container.Profile"] = bytes_of(profile_naming(u"Итоги"));
  const ExternalReportResult result = open_external_report(write_report(dir, streams));
  ASSERT_TRUE(result.ok) << std::string(result.code.begin(), result.code.end());
  EXPECT_EQ(result.code, u"ok");
  EXPECT_FALSE(result.model.objects.empty());
  EXPECT_TRUE(result.form.description.valid);
  EXPECT_EQ(result.form.description.module_text, u"Процедура Сформировать()\r\n");
  EXPECT_EQ(result.form.module_label, result.path + u"/MD Programm text");
  EXPECT_EQ(result.form.source_path, result.path);
  ASSERT_EQ(result.form.table_pages.size(), 3u);
  // Code-unit order: page 10 before page 2; an empty title becomes the stream name.
  EXPECT_EQ(result.form.table_pages[0].title, u"Таблица");
  EXPECT_EQ(result.form.table_pages[1].title, u"Page.10");
  EXPECT_EQ(result.form.table_pages[1].size, 3u);
  EXPECT_EQ(result.form.table_pages[1].label, result.path + u"/Page.10");
  EXPECT_EQ(result.form.table_pages[2].title, u"Итоги");
  EXPECT_TRUE(result.form.table_pages[2].is_main);
  EXPECT_EQ(result.form.main_table_mode, 3);
}

TEST(ExternalReport, EachDamagedPartGivesItsCode) {
  const std::vector<uint8_t> dialog = *good_report()[u"Dialog Stream"];
  struct Case {
    const char* title;
    std::function<void(ReportStreams&)> change;
    std::u16string code;
  };
  const std::vector<Case> cases = {
      {"no module", [](ReportStreams& s) { s[u"MD Programm text"] = std::nullopt; },
       u"external-report-module-unavailable"},
      {"empty module stream",
       [](ReportStreams& s) { s[u"MD Programm text"] = std::vector<uint8_t>{}; },
       u"external-report-text-decode-failed"},
      {"module inflating to nothing",
       [](ReportStreams& s) { s[u"MD Programm text"] = test::deflate_stored({}); },
       u"external-report-module-empty"},
      {"dialog followed by a non-zero byte",
       [&](ReportStreams& s) {
         s[u"Dialog Stream"]->push_back(0);
         s[u"Dialog Stream"]->push_back(1);
       },
       u"external-report-dialog-invalid"},
      {"empty dialog stream",
       [](ReportStreams& s) { s[u"Dialog Stream"] = std::vector<uint8_t>{}; },
       u"external-report-dialog-invalid"},
      {"dialog that is no form",
       [](ReportStreams& s) {
         s[u"Dialog Stream"] = test::frame_archive_payload(bytes_of(u"{\"Frame\"}"));
       },
       u"external-report-dialog-unrecognized"},
      {"no metadata", [](ReportStreams& s) { s[u"Main MetaData Stream"] = std::nullopt; },
       u"external-report-metadata-unavailable"},
      {"plain metadata text of another kind",
       [](ReportStreams& s) { s[u"Main MetaData Stream"] = bytes_of(u"{\"Other\",\"x\"}"); },
       u"external-report-metadata-wrapper-unsupported"},
      {"metadata without objects",
       [](ReportStreams& s) {
         s[u"Main MetaData Stream"] =
             test::frame_archive_payload(bytes_of(u"{{\"MainDataContDef\",\"7700\"}}"));
       },
       u"external-report-metadata-parse-failed"},
      {"no contents", [](ReportStreams& s) { s[u"Container.Contents"] = std::nullopt; },
       u"external-report-container-unavailable"},
      {"contents with a wrong head",
       [](ReportStreams& s) {
         s[u"Container.Contents"] = bytes_of(u"{{\"Contents\",\"a\",\"b\",\"c\",\"d\"}}");
       },
       u"external-report-container-invalid"},
      {"contents with a broken group",
       [](ReportStreams& s) {
         s[u"Container.Contents"] = bytes_of(u"{{\"Container.Contents\",{\"a\",\"b\",\"c\"}}}");
       },
       u"external-report-container-invalid"},
      {"declared pages, no page streams",
       [](ReportStreams& s) {
         s[u"Page.1"] = s[u"Page.2"] = s[u"Page.10"] = s[u"Page.77"] = std::nullopt;
       },
       u"external-report-pages-unavailable"},
      {"more than 256 page streams",
       [](ReportStreams& s) {
         for (int i = 100; i < 360; ++i) {
           s[u"Page." + test::wide(std::to_string(i))] = std::vector<uint8_t>{0};
         }
       },
       u"external-report-pages-unavailable"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    test::TempDir dir;
    ReportStreams streams = good_report();
    item.change(streams);
    const ExternalReportResult result = open_external_report(write_report(dir, streams));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, item.code);
    EXPECT_EQ(result.form.status_text, item.code);
    EXPECT_TRUE(result.form.table_pages.empty());
    EXPECT_TRUE(result.model.objects.empty());
  }
}

TEST(ExternalReport, ThePathMustNameAnErtFileInAnyCase) {
  test::TempDir dir;
  EXPECT_TRUE(open_external_report(write_report(dir, good_report(), "REPORT.ERT")).ok);
  EXPECT_EQ(open_external_report(write_report(dir, good_report(), "report.ert.bak")).code,
            u"external-report-extension-invalid");
  EXPECT_EQ(open_external_report(test::wide(dir / "missing.ert")).code,
            u"external-report-file-unavailable");
  test::write_file(dir / "broken.ert", "not a compound file");
  EXPECT_EQ(open_external_report(test::wide(dir / "broken.ert")).code,
            u"external-report-storage-open-failed");
}

TEST(ExternalReport, TheProfileSelectsTheMainPage) {
  struct Case {
    const char* title;
    std::optional<std::u16string> profile;
    int mode;
    bool third_is_main;
  };
  const Case cases[] = {
      {"no profile", std::nullopt, 0, false},
      {"a page title", profile_naming(u"Итоги"), 3, true},
      {"the blank table",
       profile_naming(u"\x01"
                      u"Blank"),
       2, false},
      {"no page of that title", profile_naming(u"Нет"), 1, false},
      {"an empty name", profile_naming(u""), 0, false},
      {"a third string that is not empty",
       u"{{\"MoxelName\",\"Итоги\",\"x\"},{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},"
       u"{\"Entry\",\"1\",\"\"},{\"MoxelNextMode\",\"0\",\"\"}}",
       0, false},
      {"no Entry key",
       u"{{\"MoxelName\",\"Итоги\",\"\"},{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},"
       u"{\"MoxelNextMode\",\"0\",\"\"}}",
       0, false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    test::TempDir dir;
    ReportStreams streams = good_report();
    if (item.profile) streams[u"Container.Profile"] = bytes_of(*item.profile);
    const ExternalReportResult result = open_external_report(write_report(dir, streams));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.form.main_table_mode, item.mode);
    EXPECT_EQ(result.form.table_pages.at(2).is_main, item.third_is_main);
  }

  // Two pages of the named title: neither is the main one.
  test::TempDir dir;
  ReportStreams streams = good_report();
  streams[u"Container.Contents"] = bytes_of(
      u"{{\"Container.Contents\",{\"Moxcel.Worksheet\",\"Page.1\",\"Итоги\",\"\"},"
      u"{\"Moxcel.Worksheet\",\"Page.2\",\"Итоги\",\"\"}}}");
  streams[u"Container.Profile"] = bytes_of(profile_naming(u"Итоги"));
  const ExternalReportResult twice = open_external_report(write_report(dir, streams));
  ASSERT_TRUE(twice.ok);
  EXPECT_EQ(twice.form.main_table_mode, 1);
  for (const auto& page : twice.form.table_pages) EXPECT_FALSE(page.is_main);

  // No declared pages and no page streams: the report opens without pages.
  ReportStreams bare = good_report();
  bare[u"Container.Contents"] =
      bytes_of(u"{{\"Container.Contents\",{\"DialogEditor\",\"Dialog Stream\",\"\",\"\"}}}");
  bare[u"Page.1"] = bare[u"Page.2"] = bare[u"Page.10"] = bare[u"Page.77"] = std::nullopt;
  test::TempDir other;
  const ExternalReportResult without = open_external_report(write_report(other, bare));
  ASSERT_TRUE(without.ok) << std::string(without.code.begin(), without.code.end());
  EXPECT_TRUE(without.form.table_pages.empty());
}

TEST(ExternalReport, AMetadataStreamWithoutPrefixIsTakenWhenItIsTheMetadataText) {
  test::TempDir dir;
  ReportStreams streams = good_report();
  // The text as one list that begins with the signature, the objects' lists inside it.
  std::u16string text = test::metadata_fixture_text();
  text.erase(0, 1);
  text.replace(text.find(u"},\n"), 3, u",\n");
  text.erase(text.rfind(u'}'));
  streams[u"Main MetaData Stream"] = bytes_of(text);
  const ExternalReportResult result = open_external_report(write_report(dir, streams));
  EXPECT_TRUE(result.ok) << std::string(result.code.begin(), result.code.end());
}

}  // namespace
}  // namespace pelmora77::external_report
