#include "storage/images/accounting_rebuild_workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;
using test::TempDir;

TEST(AccountingRebuildWorkspace, MakesAUniqueFolderAndNamesItsFiles) {
  TempDir dir;
  const AccountingRebuildWorkspace first = prepare_accounting_rebuild_workspace(dir.path());
  const AccountingRebuildWorkspace second = prepare_accounting_rebuild_workspace(dir.path());
  EXPECT_NE(first.folder, second.folder);
  EXPECT_TRUE(std::filesystem::is_directory(first.folder));
  EXPECT_EQ(first.folder.parent_path(), dir.path());
  EXPECT_TRUE(std::regex_match(first.folder.filename().string(),
                               std::regex(R"(\.pelmora77-accounting-rebuild--?[0-9]+-0)")))
      << first.folder.filename().string();
  EXPECT_EQ(first.totals, first.folder / "totals.dbf");
  EXPECT_EQ(first.empty_totals, first.folder / "empty-totals.dbf");
  EXPECT_EQ(first.empty_correspondence, first.folder / "empty-correspondence.dbf");
  EXPECT_EQ(first.correspondence, first.folder / "correspondence.dbf");
  EXPECT_EQ(first.totals_index, first.folder / "totals.cdx");
  EXPECT_EQ(first.correspondence_index, first.folder / "correspondence.cdx");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(first.folder),
                          std::filesystem::directory_iterator()),
            0);
}

TEST(AccountingRebuildWorkspace, TriesThirtyTwoAttemptsBeforeGivingUp) {
  TempDir dir;
  for (int attempt = 0; attempt <= 30; ++attempt) {
    std::filesystem::create_directory(
        dir / (".pelmora77-accounting-rebuild-77-" + std::to_string(attempt)));
  }
  EXPECT_EQ(prepare_accounting_rebuild_workspace(dir.path(), "77").folder,
            dir / ".pelmora77-accounting-rebuild-77-31");
  EXPECT_EQ(error_of([&] { prepare_accounting_rebuild_workspace(dir.path(), "77"); }),
            "accounting-recalculation-workspace-unavailable");
}

TEST(AccountingRebuildWorkspace, AParentThatIsAFileFailsAsAFolderCreationError) {
  TempDir dir;
  test::write_file(dir / "file", "x");
  try {
    prepare_accounting_rebuild_workspace(dir / "file");
    FAIL() << "no failure";
  } catch (const std::filesystem::filesystem_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("create_directory"), std::string::npos)
        << failure.what();
  }
}

std::string template_table() {
  test::DbfSpec spec;
  spec.fields = {{"ACCID", 'C', 9}, {"SD", 'N', 15, 2}};
  for (int i = 0; i < 3; ++i) spec.rows.push_back({false, {"A" + std::to_string(i), "1.00"}});
  std::string bytes = test::build_dbf(spec);
  bytes[4] = static_cast<char>(0xF4);  // the header claims 500 records
  bytes[5] = 0x01;
  return bytes;
}

TEST(RecalculationTemplate, StartsANewTableAndWritesAnEmptyOneFromTheTemplateHeader) {
  TempDir dir;
  const std::string source = template_table();
  test::write_file(dir / "1SBKTTL.DBF", source);
  const size_t header_length = static_cast<uint8_t>(source[8]) | static_cast<uint8_t>(source[9])
                                                                     << 8;
  std::string expected_header = source.substr(0, header_length);
  expected_header.replace(4, 4, std::string(4, '\0'));
  {
    RecalculationTemplateWriter writer = read_write_recalculation_template(
        dir / "1SBKTTL.DBF", dir / "totals.dbf", dir / "empty.dbf");
    EXPECT_EQ(test::text(writer.header), expected_header);
    EXPECT_EQ(writer.counter, 0u);
    ASSERT_TRUE(writer.output.is_open());
    uint64_t position = 0;
    ASSERT_TRUE(writer.output.position(&position));
    EXPECT_EQ(position, header_length);
  }
  EXPECT_EQ(test::read_file(dir / "totals.dbf"), expected_header);
  EXPECT_EQ(test::read_file(dir / "empty.dbf"), expected_header + "\x1A");
}

TEST(RecalculationTemplate, AMissingTemplateFailsWithTheReadersFailureAndLeavesTheOutputEmpty) {
  TempDir dir;
  const std::string message = error_of([&] {
    read_write_recalculation_template(dir / "MISSING.DBF", dir / "totals.dbf", dir / "empty.dbf");
  });
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(std::filesystem::file_size(dir / "totals.dbf"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.dbf"));
}

TEST(RecalculationTemplate, AnOutputThatCannotBeWrittenFailsAsARead) {
  TempDir dir;
  test::write_file(dir / "1SBKTTL.DBF", template_table());
  EXPECT_EQ(error_of([&] {
              read_write_recalculation_template(dir / "1SBKTTL.DBF", dir / "no" / "totals.dbf",
                                                dir / "empty.dbf");
            }),
            "accounting-recalculation-template-read-failed");
  EXPECT_EQ(error_of([&] {
              read_write_recalculation_template(dir / "1SBKTTL.DBF", dir / "totals.dbf",
                                                dir / "no" / "empty.dbf");
            }),
            "accounting-recalculation-template-write-failed");
}

}  // namespace
}  // namespace pelmora77::data
