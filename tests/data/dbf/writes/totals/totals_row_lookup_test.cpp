#include "data/dbf/writes/totals/totals_row_lookup.h"

#include <gtest/gtest.h>

#include "storage/images/commit/storage_image_commit.h"
#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;
using test::totals_tables::totals_record;
using test::totals_tables::TotalsFixtureRow;
using test::totals_tables::write_totals_table;

// Row 0 live, row 1 deleted (its key still in the index), row 2 live.
std::vector<TotalsFixtureRow> totals_lookup_rows() {
  return {{"20240101", "A41", "1ABC", "100.00"},
          {"20240101", "A41", "2DEF", "500.00", true},
          {"20240101", "A60", "1ABC", "7.00"}};
}

std::string totals_lookup_field(Image& image, uint32_t row, const char* name) {
  return test::text(image.field_bytes(row, name, false));
}

TEST(TotalsRowLookup, TheRecordKeyIsTheTagKey) {
  const AccountingTotalsRow record = totals_record("20240101", "A41", "1ABC");
  EXPECT_EQ(totals_record_key(record), test::totals_tables::fixture_key(record));
  EXPECT_EQ(totals_record_key(record).size(), test::totals_tables::kTotalsKeyWidth);
  EXPECT_EQ(empty_currency_id(), "     0   ");
}

// With the index and without it (every row a candidate) the same rows are found and made.
TEST(TotalsRowLookup, ALiveRowOfTheKeyIsReusedAndANewKeyTakesTheFirstDeletedRow) {
  for (const bool with_index : {true, false}) {
    TempDir dir;
    write_totals_table(dir.path(), totals_lookup_rows(), with_index);
    auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));

    EXPECT_EQ(find_or_create_account_totals_row(*image, totals_record("20240101", "A60", "1ABC")),
              2u)
        << with_index;
    EXPECT_TRUE(image->overlay.empty()) << with_index;

    // The deleted row holds this key but is not the record's row: it is reused as a new row,
    // without the amounts it had.
    const AccountingTotalsRow fresh = totals_record("20240101", "A41", "2DEF");
    EXPECT_EQ(find_or_create_account_totals_row(*image, fresh), 1u) << with_index;
    EXPECT_EQ(image->row_count, 3u) << with_index;
    EXPECT_EQ(totals_lookup_field(*image, 1, "SD"), "           0.00") << with_index;
    EXPECT_FALSE(image->is_row_deleted(1, false)) << with_index;
    EXPECT_EQ(totals_lookup_field(*image, 1, "VSC0"), "  12") << with_index;
    EXPECT_EQ(find_or_create_account_totals_row(*image, fresh), 1u) << with_index;

    // No deleted row is left: the table grows.
    EXPECT_EQ(find_or_create_account_totals_row(*image, totals_record("20240102", "A41", "1ABC")),
              3u)
        << with_index;
    EXPECT_EQ(image->row_count, 4u) << with_index;
  }
}

TEST(TotalsRowLookup, ACreatedRowIsFoundThroughThePatchedIndexAfterTheCommit) {
  TempDir dir;
  write_totals_table(dir.path(), totals_lookup_rows());
  const AccountingTotalsRow fresh = totals_record("20240105", "A41", "9XYZ");
  auto first = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  EXPECT_EQ(find_or_create_account_totals_row(*first, fresh), 1u);
  commit_storage_images(wide(dir.path()), {first.get()});

  auto second = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  ASSERT_EQ(second->row_count, 3u);
  const std::optional<std::vector<uint32_t>> indexed =
      second->rows_by_key(totals_key_expression, totals_record_key(fresh), true);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(*indexed, std::vector<uint32_t>{1});
  EXPECT_EQ(find_or_create_account_totals_row(*second, fresh), 1u);
  EXPECT_TRUE(second->overlay.empty());
}

TEST(TotalsRowLookup, AHintIsTrustedOnlyWhileItsRowHoldsTheKey) {
  TempDir dir;
  write_totals_table(dir.path(), totals_lookup_rows());
  auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  const AccountingTotalsRow record = totals_record("20240101", "A41", "1ABC");
  for (const uint32_t wrong : {2u, 1u, 99u}) {
    remember_totals_row(*image, record, wrong);
    EXPECT_EQ(find_or_create_account_totals_row(*image, record), 0u) << wrong;
    EXPECT_EQ(totals_row_hint(*image, totals_record_key(record)), 0u) << wrong;
  }
  EXPECT_TRUE(image->overlay.empty());
}

TEST(TotalsRowLookup, ARowOfOtherAnalyticsOrATextOfAnotherWidthStopsTheWrite) {
  TempDir dir;
  write_totals_table(dir.path(), totals_lookup_rows());
  auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  AccountingTotalsRow other_kind = totals_record("20240101", "A41", "1ABC");
  other_kind.subconto_kinds[0] = "  13";
  EXPECT_EQ(error_of([&] { find_or_create_account_totals_row(*image, other_kind); }),
            "accounting totals row metadata mismatch: VSC0;table=1SBKTTL.DBF;row=0");

  AccountingTotalsRow short_flags = totals_record("20240109", "A41", "1ABC");
  short_flags.flags = "";
  EXPECT_EQ(error_of([&] { find_or_create_account_totals_row(*image, short_flags); }),
            "invalid encoded length for FLAGS;table=1SBKTTL.DBF;actual=0;expected=1");
}

}  // namespace
}  // namespace pelmora77::data
