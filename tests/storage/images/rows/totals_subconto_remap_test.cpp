// Totals rows brought into their account's subconto order.
#include "storage/images/rows/totals_subconto_remap.h"

#include <gtest/gtest.h>

#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

const std::string remap_blank(13, ' ');

std::string remap_value(const std::string& text) {
  std::string value = text;
  value.resize(13, ' ');
  return value;
}

// Account "    A1" keeps goods (kind "  12"), then warehouses ("  13"), no third subconto.
TotalsAccountMap remap_accounts() {
  OwnedAccountSide account;
  account.account = "    A1";
  account.subconto_kinds = {"  12", "  13", "   0"};
  account.texts = {"", "", "", "1", "0", "0"};
  return {{"    A1", account}};
}

AccountingTotalsRow remap_row(const std::string& account, std::array<std::string, 3> kinds,
                              std::array<std::string, 3> values) {
  AccountingTotalsRow row;
  row.date = "20240101";
  row.account = account;
  row.currency = "     0   ";
  row.kind = "4";
  row.subconto_kinds = std::move(kinds);
  row.subconto_values = std::move(values);
  row.subconto_flags = {"0", "0", "0"};
  return row;
}

TEST(TotalsSubcontoRemap, ValuesMoveToThePositionOfTheirKindInTheAccount) {
  const std::string goods = remap_value("  G1");
  const std::string store = remap_value("  W7");
  const std::string other = remap_value("  X9");
  struct Case {
    const char* name;
    AccountingTotalsRow row;
    std::array<std::string, 3> values;
  } cases[] = {
      {"already in order",
       remap_row("    A1", {"  12", "  13", "   0"}, {goods, store, remap_blank}),
       {goods, store, remap_blank}},
      {"swapped",
       remap_row("    A1", {"  13", "  12", "   0"}, {store, goods, remap_blank}),
       {goods, store, remap_blank}},
      {"a kind the account lost is dropped",
       remap_row("    A1", {"  14", "  12", "   0"}, {other, goods, remap_blank}),
       {goods, remap_blank, remap_blank}},
      {"a value under the account's blank third kind is cleared",
       remap_row("    A1", {"  12", "  13", "  15"}, {goods, store, other}),
       {goods, store, remap_blank}},
  };
  for (const Case& c : cases) {
    const AccountingTotalsRow result = remap_totals_subconto(c.row, remap_accounts());
    EXPECT_EQ(result.subconto_values, c.values) << c.name;
    EXPECT_EQ(result.subconto_kinds, (std::array<std::string, 3>{"  12", "  13", "   0"}))
        << c.name;
    EXPECT_EQ(result.subconto_flags, (std::array<std::string, 3>{"1", "0", "0"})) << c.name;
    EXPECT_EQ(result.date, c.row.date) << c.name;
    EXPECT_EQ(result.account, c.row.account) << c.name;
    EXPECT_EQ(result.kind, c.row.kind) << c.name;
  }
}

TEST(TotalsSubcontoRemap, RowsWithoutAnAccountComeBackUnchangedAndUnknownAccountsFail) {
  for (const std::string account : {"", "      ", "     0"}) {
    const AccountingTotalsRow row =
        remap_row(account, {"  13", "  12", "   0"}, {remap_value("b"), remap_value("a"), "x"});
    const AccountingTotalsRow result = remap_totals_subconto(row, remap_accounts());
    EXPECT_EQ(result.subconto_kinds, row.subconto_kinds) << "[" << account << "]";
    EXPECT_EQ(result.subconto_values, row.subconto_values) << "[" << account << "]";
  }
  const AccountingTotalsRow unknown = remap_row("    B2", {"  12", "", ""}, {"", "", ""});
  EXPECT_EQ(error_of([&] { remap_totals_subconto(unknown, remap_accounts()); }),
            "invalid unordered_map<K, T> key");
}

}  // namespace
}  // namespace pelmora77::data
