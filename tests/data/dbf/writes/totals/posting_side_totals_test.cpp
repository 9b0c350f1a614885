#include "data/dbf/writes/totals/posting_side_totals.h"

#include <gtest/gtest.h>

#include "data/dbf/writes/totals/totals_row_lookup.h"
#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::TempDir;
using test::wide;

value::Decimal number(const std::string& text) {
  value::Decimal parsed;
  EXPECT_TRUE(value::parse_decimal(text.data(), text.size(), parsed)) << text;
  return parsed;
}

PreparedPostingSide flagged_side(bool quantity) {
  PreparedPostingSide side;
  side.account = test::totals_tables::right_in("A41", 9);
  side.quantity = quantity;
  side.subconto_kinds = {"  12", "   0", "   0"};
  side.subconto_values = {test::totals_tables::right_in("1ABC", 13), std::string(13, ' '),
                          std::string(13, ' ')};
  side.subconto_flags = {"1", "0", "0"};
  return side;
}

// An empty 1SBKTTL and a 1SSYSTEM whose totals reach the quarter of October 2024.
struct TotalsBase {
  TotalsBase() {
    test::totals_tables::write_totals_table(dir.path(), {}, false);
    test::DbfSpec spec;
    spec.fields = {{"ACCDATE", 'D', 8}};
    spec.rows.push_back({false, {"20241001"}});
    test::write_dbf(dir / "1SSYSTEM.DBF", spec);
    totals = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
    system = own_document_storage::parse_dbf_record_layout(wide(dir / "1SSYSTEM.DBF"));
  }
  // The trimmed cell of the row of that kind and quarter.
  std::string cell(const PreparedPostingSide& side, const char* period, char kind,
                   const char* column) {
    const uint32_t row =
        find_or_create_account_totals_row(*totals, make_total_row_request(side, period, kind));
    std::string text = test::text(totals->field_bytes(row, column, false));
    text.erase(0, text.find_first_not_of(' '));
    return text;
  }
  TempDir dir;
  std::unique_ptr<Image> totals;
  std::unique_ptr<Image> system;
};

TEST(PostingSideTotals, ADebitMovesItsMonthAndEveryLaterOpeningBalance) {
  TotalsBase base;
  const PreparedPostingSide side = flagged_side(false);
  apply_posting_side_totals(*base.totals, *base.system, side, "20240515", true, number("100"),
                            number("7"));
  EXPECT_EQ(base.totals->row_count, 7u);  // "1" and "4" in three quarters, one "7"
  EXPECT_EQ(base.cell(side, "20240401", '1', "OBDT2"), "100.00");
  EXPECT_EQ(base.cell(side, "20240401", '1', "SD"), "0.00");
  EXPECT_EQ(base.cell(side, "20240701", '1', "SD"), "100.00");
  EXPECT_EQ(base.cell(side, "20241001", '4', "SD"), "100.00");
  EXPECT_EQ(base.cell(side, "20240401", '7', "OBDT2"), "100.00");
  EXPECT_EQ(base.totals->row_count, 7u);
}

TEST(PostingSideTotals, ACreditLowersLaterBalancesAndTheLastQuarterTakesOnlyTurnovers) {
  TotalsBase base;
  const PreparedPostingSide side = flagged_side(false);
  apply_posting_side_totals(*base.totals, *base.system, side, "20240515", false, number("100"),
                            number("0"));
  EXPECT_EQ(base.cell(side, "20240401", '1', "OBKT2"), "100.00");
  EXPECT_EQ(base.cell(side, "20240701", '4', "SD"), "-100.00");
  TotalsBase last;
  apply_posting_side_totals(*last.totals, *last.system, side, "20241231", true, number("5"),
                            number("0"));
  EXPECT_EQ(last.totals->row_count, 3u);
  EXPECT_EQ(last.cell(side, "20241001", '1', "OBDT3"), "5.00");
}

TEST(PostingSideTotals, AQuantityAloneWritesKindsThreeAndNine) {
  TotalsBase base;
  const PreparedPostingSide side = flagged_side(true);
  apply_posting_side_totals(*base.totals, *base.system, side, "20240815", true, number("0.00"),
                            number("2"));
  EXPECT_EQ(base.totals->row_count, 3u);  // "3" in two quarters, one "9"
  EXPECT_EQ(base.cell(side, "20240701", '3', "OBDT2"), "2.00");
  EXPECT_EQ(base.cell(side, "20240701", '9', "OBDT2"), "2.00");
  apply_posting_side_totals(*base.totals, *base.system, flagged_side(false), "20240815", true,
                            number("0"), number("2"));  // not a quantity account
  PreparedPostingSide blank = side;
  blank.account = "     0   ";
  apply_posting_side_totals(*base.totals, *base.system, blank, "20240815", true, number("9"),
                            number("9"));
  EXPECT_EQ(base.totals->row_count, 3u);
}

TEST(PostingSideTotals, Failures) {
  TotalsBase base;
  const PreparedPostingSide side = flagged_side(false);
  EXPECT_EQ(test::error_of([&] {
              apply_posting_side_totals(*base.totals, *base.system, side, "20250101", true,
                                        number("1"), number("0"));
            }),
            "accounting posting date is outside maintained totals horizon");
  EXPECT_EQ(test::error_of([&] {
              apply_posting_side_totals(*base.totals, *base.system, side, "20241001", true,
                                        number("1000000000000000"), number("0"));
            }),
            "accounting total overflow: OBDT1");
  EXPECT_EQ(test::error_of([&] {
              apply_totals_period_shape(*base.totals,
                                        {make_total_row_request(side, "20241001", '1')}, 0, 3, true,
                                        number("1"));
            }),
            "accounting totals period shape unsupported");
}

}  // namespace
}  // namespace pelmora77::data
