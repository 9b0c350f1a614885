#include "data/accounts/resident_chart.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/data/accounts/account_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::account {
namespace {

using test::AccountFixtureRow;
using test::wide;

std::vector<std::vector<int32_t>> paths_of(const ResidentAccountPlan& plan) {
  std::vector<std::vector<int32_t>> paths;
  for (const ResidentAccount& account : plan.accounts) paths.push_back(account.path);
  return paths;
}

TEST(ResidentChart, PathsFollowLevelsPerChartAndSkipDeletedRows) {
  test::TempDir dir;
  test::write_account_table(dir.path(), {{"A", "1", "10", "", "", "1"},
                                         {"A", "2", "10.1", "", "", "2"},
                                         {"B", "9", "99", "", "", "1"},  // another chart between
                                         {"A", "3", "10.2", "", "", "2"},
                                         {"A", "x", "gone", "", "", "1", "0", "", "", "", true},
                                         {"A", "4", "10.2.1", "", "", "3"},
                                         {"A", "5", "20", "", "", "1"}});
  const auto image = load_cached_account_table(wide(dir.path()));
  EXPECT_FALSE(image->rows[4].has_value());
  EXPECT_EQ(image->by_code.count(u"gone"), 0u);
  ASSERT_EQ(image->plan->accounts.size(), 6u);
  EXPECT_EQ(paths_of(*image->plan),
            (std::vector<std::vector<int32_t>>{{0}, {1, 0}, {2}, {3, 0}, {4, 3, 0}, {5}}));
  EXPECT_EQ(image->plan->accounts[4].id, u"4");
}

TEST(ResidentChart, ALevelThatSkipsBreaksTheChainUntilTheNextTopAccount) {
  test::TempDir dir;
  test::write_account_table(dir.path(), {{"A", "1", "10", "", "", "1"},
                                         {"A", "2", "10.1.1", "", "", "3"},
                                         {"A", "3", "10.2", "", "", "2"},
                                         {"A", "4", "11", "", "", "x"},
                                         {"A", "5", "20", "", "", "1"},
                                         {"A", "6", "20.1", "", "", "2"}});
  const auto plan = resident_account_plan(wide(dir.path()));
  std::vector<bool> invalid;
  for (const ResidentAccount& account : plan->accounts)
    invalid.push_back(account.hierarchy_invalid);
  EXPECT_EQ(invalid, (std::vector<bool>{false, true, true, true, false, false}));
  EXPECT_EQ(plan->accounts[5].path, (std::vector<int32_t>{5, 4}));
}

TEST(ResidentChart, SchemaAndSubcontoKinds) {
  test::TempDir without_sc2;
  test::write_account_table(without_sc2.path(), {{"A", "1", "10", "", ""}}, "SC2");
  try {
    load_cached_account_table(wide(without_sc2.path()));
    FAIL() << "a chart without SC2 loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "1SACCS schema is incomplete");
  }

  test::TempDir without_level;
  AccountFixtureRow row{"A", "1", "10", "", "5"};
  row.sc0 = "A";
  row.sc1 = "0";
  row.sc2 = "z";
  test::write_account_table(without_level.path(), {row}, "LEVEL");
  const auto image = load_cached_account_table(wide(without_level.path()));
  EXPECT_FALSE(image->has_level);
  EXPECT_TRUE(image->plan->accounts[0].hierarchy_invalid);
  EXPECT_EQ(image->rows[0]->storage.subconto_kinds, (std::vector<std::u16string>{u"10", u"35"}));
  EXPECT_EQ(image->rows[0]->storage.id_bytes, "     1   ");
  EXPECT_EQ(image->rows[0]->storage.plan_bytes, "   A");
  EXPECT_TRUE(image->images[0].has_value());
}

TEST(ResidentChart, OneImagePerDirectoryUntilInvalidated) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "base");
  test::write_account_table(dir / "base", {{"A", "1", "10", "", "", "1"}});
  const std::u16string base = wide(dir / "base");
  const auto first = load_cached_account_table(base);
  EXPECT_EQ(load_cached_account_table(wide(dir / "base" / ".." / "base")), first);
  invalidate_cached_account_table(base);
  const auto second = load_cached_account_table(base);
  EXPECT_NE(second, first);
  EXPECT_GT(second->plan->generation, first->plan->generation);
  EXPECT_EQ(first->plan->accounts.size(), 1u);  // the old holder keeps its view
}

}  // namespace
}  // namespace pelmora77::account
