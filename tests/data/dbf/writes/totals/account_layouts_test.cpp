#include "data/dbf/writes/totals/account_layouts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;

struct LayoutsChartRow {
  std::string id, schv, schkol, osc1;
  bool deleted = false;
};

std::unique_ptr<Image> layouts_chart_image(const TempDir& dir,
                                           const std::vector<LayoutsChartRow>& rows,
                                           bool with_single) {
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9},   {"SCHV", 'N', 1}, {"SCHKOL", 'N', 1},
                 {"SC0", 'C', 4},  {"SC1", 'C', 4},  {"SC2", 'C', 4},
                 {"OSC0", 'C', 1}, {"OSC1", 'C', 1}, {"OSC2", 'C', 1}};
  if (with_single) spec.fields.push_back({"SCHSINGLE", 'N', 1});
  for (const LayoutsChartRow& row : rows) {
    std::vector<std::string> values = {row.id, row.schv, row.schkol, "  12", "   0",
                                       "   0", "1",      row.osc1,   "0"};
    if (with_single) values.push_back("1");
    spec.rows.push_back({row.deleted, values});
  }
  test::write_dbf(dir / "1SACCS.DBF", spec);
  return own_document_storage::parse_dbf_record_layout(wide(dir / "1SACCS.DBF"));
}

TEST(AccountLayouts, LiveAccountsAreReadOnceAndTheFirstOfARepeatedIdWins) {
  TempDir dir;
  auto chart = layouts_chart_image(dir,
                                   {{"      A41", "1", "0", " "},
                                    {"      A60", "0", "1", "1"},
                                    {"      A41", "0", "0", "0"},
                                    {"         ", "1", "1", "0"},
                                    {"      A90", "1", "1", "2", true}},
                                   false);
  const std::shared_ptr<const AccountLayouts> layouts = account_layouts(*chart);
  ASSERT_EQ(layouts->size(), 2u);
  const AccountLayout& a41 = layouts->at("      A41");
  EXPECT_TRUE(a41.keeps_currency);
  EXPECT_FALSE(a41.keeps_quantity);
  EXPECT_FALSE(a41.single);
  EXPECT_EQ(a41.subconto_kinds[0], "  12");
  EXPECT_EQ(a41.turnover_only, (std::array<std::string, 3>{"1", "0", "0"}));
  EXPECT_EQ(layouts->at("      A60").turnover_only[1], "1");
  EXPECT_EQ(account_layouts(*chart), layouts);
}

TEST(AccountLayouts, ASingleCurrencyColumnIsReadAndABadFlagRefused) {
  TempDir dir;
  auto chart =
      layouts_chart_image(dir, {{"      A41", "1", "0", "0"}, {"      A50", "1", "0", "2"}}, true);
  AccountLayout layout;
  read_account_layout(layout, *chart, 0);
  EXPECT_TRUE(layout.single);
  EXPECT_EQ(error_of([&] { read_account_layout(layout, *chart, 1); }),
            "invalid account subconto object flag");
  EXPECT_EQ(error_of([&] { account_layouts(*chart); }), "invalid account subconto object flag");
}

TEST(AccountLayouts, AnAccountHasFlagTextWhenSomeSubcontoIsKeptForTurnoversOnly) {
  const std::vector<std::pair<std::array<std::string, 3>, bool>> cases = {{{"0", "0", "0"}, false},
                                                                          {{"1", "0", "0"}, true},
                                                                          {{"0", "0", "1"}, true},
                                                                          {{"", "", ""}, false}};
  for (const auto& [flags, expected] : cases) {
    AccountLayout layout;
    layout.turnover_only = flags;
    EXPECT_EQ(account_has_flag_text(layout), expected) << flags[0] << flags[1] << flags[2];
  }
}

// The demo base's chart as the accounting writers read it: the subconto kinds are the
// 4-character kind ids that entries and totals rows carry in VSCn, unused slots blank.
TEST(AccountLayouts, TheDemoChartCarriesTheKindsOfTotalsRows) {
  TempDir dir;
  test::write_demo_base_into(dir.path());
  auto chart = own_document_storage::parse_dbf_record_layout(wide(dir / "1SACCS.DBF"));
  const std::shared_ptr<const AccountLayouts> layouts = account_layouts(*chart);
  ASSERT_EQ(layouts->size(), 13u);
  struct Case {
    std::string id;  // the account's row: 01, 41, 51, 60, 90.1
    std::array<std::string, 3> kinds;
    bool currency, quantity;
  };
  const std::vector<Case> cases = {
      {"     1   ", {"    ", "    ", "    "}, false, false},
      {"     5   ", {"  2N", "  2O", "    "}, false, true},
      {"     7   ", {"    ", "    ", "    "}, true, false},
      {"     8   ", {"  2M", "    ", "    "}, false, false},
      {"     B   ", {"  2N", "    ", "    "}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(layouts->count(c.id), 1u);
    const AccountLayout& layout = layouts->at(c.id);
    EXPECT_EQ(layout.subconto_kinds, c.kinds);
    EXPECT_EQ(layout.turnover_only, (std::array<std::string, 3>{"0", "0", "0"}));
    EXPECT_EQ(layout.keeps_currency, c.currency);
    EXPECT_EQ(layout.keeps_quantity, c.quantity);
  }
}

}  // namespace
}  // namespace pelmora77::data
