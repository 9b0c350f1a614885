// Single-pass helpers of the provider's reads.
#include "storage/images/rows/provider_read_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::data {
namespace {

using test::TempDir;

// Journal rows: a dated document of kind 12, one of kind 13, one without time, one without a
// kind, and one with a short date.
database::Table read_helpers_journal(const TempDir& dir) {
  test::DbfSpec spec;
  spec.fields = {{"IDDOC", 'C', 9}, {"IDDOCDEF", 'C', 4}, {"DATE", 'C', 8}, {"TIME", 'C', 6}};
  spec.rows = {{false, {"       A1", "  12", "20240115", "3Q0A1 "}},
               {false, {"       A2", "  13", "20240131", "000001"}},
               {false, {"       A3", "  12", "20240116", ""}},
               {false, {"       A4", "", "20240117", "000002"}},
               {false, {"       A5", "  12", "2024011", "000003"}}};
  test::write_dbf(dir / "1SJOURN.DBF", spec);
  return database::read_table(dir / "1SJOURN.DBF", true);
}

TEST(ProviderReadHelpers, JournalRowsGiveTheKeysOfTheChronologicalTags) {
  TempDir dir;
  const database::Table journal = read_helpers_journal(dir);
  ASSERT_EQ(journal.rows.size(), 5u);
  struct Case {
    size_t row;
    JournalKeyKind kind;
    const char* lower;
    const char* upper;
    std::string key;
  } cases[] = {
      {0, JournalKeyKind::chronological, "20240101", "20240201", "202401153Q0A1        A1"},
      {0, JournalKeyKind::chronological, "20240115", "20240116", "202401153Q0A1        A1"},
      {0, JournalKeyKind::chronological, "20240116", "20240201", ""},  // before the period
      {1, JournalKeyKind::chronological, "20240101", "20240131", ""},  // the upper end is out
      {2, JournalKeyKind::chronological, "20240101", "20240201", ""},  // no time
      {4, JournalKeyKind::chronological, "20240101", "20240201", ""},  // short date
      {1, JournalKeyKind::by_document_kind, "20240101", "20240201", "  1320240131000001       A2"},
      {0, JournalKeyKind::by_document_kind, "20240101", "20240201", ""},  // the given kind
      {3, JournalKeyKind::by_document_kind, "20240101", "20240201", ""},  // no kind
  };
  for (const Case& c : cases) {
    const DecodedRow row{&journal.fields, &journal.rows[c.row]};
    EXPECT_EQ(journal_chronology_entry(row, c.lower, c.upper, c.kind, "12"), c.key)
        << c.row << " " << c.lower << ".." << c.upper;
  }
  const DecodedRow first{&journal.fields, &journal.rows[0]};
  EXPECT_EQ(first.text_of("iddocdef"), "  12");
  EXPECT_EQ(first.text_of("CLOSED"), "");
}

TEST(ProviderReadHelpers, OnlyPathsNamingAnEntryDirectlyInTheBaseAreUnderIt) {
  const std::filesystem::path base = std::filesystem::path("/srv") / "base";
  struct Case {
    std::filesystem::path path;
    bool under;
  } cases[] = {
      {"1SJOURN.DBF", true},
      {"sub/../1SJOURN.DBF", true},
      {"./1SJOURN.DBF", true},
      {"sub/1SJOURN.DBF", false},
      {"../1SJOURN.DBF", false},
      {"../base/1SJOURN.DBF", true},
      {base / "1SJOURN.DBF", true},
      {std::filesystem::path("/srv") / "other" / "1SJOURN.DBF", false},
      {".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_path_under_base(base, c.path), c.under) << c.path;
    EXPECT_EQ(is_path_under_base(base.string() + "/", c.path), c.under) << c.path << " (slash)";
  }
  std::vector<std::filesystem::path> list;
  collect_resolved_path(base, "sub/../A.DBF", list);
  collect_resolved_path(base, base / "B.DBF", list);
  EXPECT_EQ(list, (std::vector<std::filesystem::path>{base / "A.DBF", base / "B.DBF"}));
  EXPECT_EQ(collect_row_numbers({{"b", 7}, {"a", 2}, {"b", 7}}), (std::vector<uint32_t>{7, 2, 7}));
}

}  // namespace
}  // namespace pelmora77::data
