#include "data/accounts/account_lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/value/runtime/context_reference.h"
#include "tests/data/accounts/account_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::account {
namespace {

using test::wide;

value::V7Value account_reference(const std::u16string& storage,
                                 const std::u16string& metadata = u"Основной") {
  value::V7Value account;
  account.kind = value::kind::account_reference;
  account.has_reference = true;
  account.reference = make_context_reference(value::kind::account_reference, u"account", metadata,
                                             storage, u"", u"")
                          .value();
  return account;
}

class AccountLookup : public ::testing::Test {
 protected:
  AccountLookup() {
    test::AccountFixtureRow sixty{"A", "5", "60.01", "Suppliers", "C"};
    sixty.folder = "1";
    sixty.currency = "1";
    sixty.sc0 = "3";
    test::write_account_table(dir_.path(), {sixty,
                                            {"A", "6", "62", "", "D"},
                                            {"A", "7", "70", "Salaries", ""},
                                            {"B", "5", "62", "Other chart", "E"},
                                            {"A", "8", "80", "", "F"},
                                            {"A", "9", "80", "", "G"}});
  }
  std::u16string base() const { return wide(dir_.path()); }
  test::TempDir dir_;
};

TEST_F(AccountLookup, CodesFallBackFromNormalizedToUnpaddedToDigits) {
  for (const std::u16string code : {u"60.01", u" 60 . 01. ", u"60.1", u"060.01.", u"6001"}) {
    const AccountLookupResult found = find_account_by_code(base(), code, u"", false);
    ASSERT_TRUE(found.ok) << found.code.size();
    EXPECT_EQ(found.value.reference.storage, u"A 5");
  }
  EXPECT_EQ(find_account_by_code(base(), u"60.A", u"", false).code, u"account-not-found");
  EXPECT_EQ(find_account_by_code(base(), u" . ", u"", false).code, u"account-code-empty");
  EXPECT_EQ(find_account_by_code(base(), u"62", u" ", true).code, u"account-plan-empty");
}

TEST_F(AccountLookup, TheFoundAccountCarriesItsValueAndStoredFields) {
  const AccountLookupResult found = find_account_by_code(base(), u"60.01", u"A", true);
  ASSERT_TRUE(found.ok);
  EXPECT_EQ(found.code, u"ok");
  EXPECT_EQ(found.value.kind, value::kind::account_reference);
  EXPECT_EQ(found.value.reference.metadata, u"12");  // MDID C in decimal
  EXPECT_EQ(found.value.reference.logical, u"60.01");
  EXPECT_EQ(found.value.presentation.tertiary, u"Suppliers");
  EXPECT_EQ(found.chart_id, u"10");
  ASSERT_TRUE(found.storage.has_value());
  EXPECT_EQ(found.storage->id_bytes, "     5   ");
  EXPECT_EQ(found.storage->plan_bytes, "   A");
  EXPECT_TRUE(found.storage->folder);
  EXPECT_TRUE(found.storage->currency);
  EXPECT_FALSE(found.storage->quantity);
  EXPECT_EQ(found.storage->subconto_kinds, (std::vector<std::u16string>{u"3"}));
}

TEST_F(AccountLookup, ChartsAndAmbiguity) {
  const AccountLookupResult needs_chart = find_account_by_code(base(), u"62", u"", false);
  EXPECT_EQ(needs_chart.code, u"account-plan-required");
  EXPECT_TRUE(needs_chart.message.empty());
  EXPECT_EQ(needs_chart.value.kind, value::kind::account_reference);
  EXPECT_TRUE(needs_chart.value.reference.empty);
  EXPECT_EQ(find_account_by_code(base(), u"62", u"B", true).value.reference.storage, u"B 5");
  EXPECT_EQ(find_account_by_code(base(), u"80", u"", false).code, u"account-code-ambiguous");
  EXPECT_EQ(find_account_by_chart_id(base(), u"62", u"10").value.reference.storage, u"A 6");
  EXPECT_EQ(find_account_by_chart_id(base(), u"62", u"010").code, u"account-plan-mismatch");
  EXPECT_EQ(find_account_by_chart_id(base(), u"62", u"1x").code, u"account-plan-id-invalid");
  EXPECT_EQ(find_account_by_chart_id(base(), u"62", u"").code, u"account-plan-id-invalid");
}

TEST_F(AccountLookup, TypedReferencesDecodeInEveryStoredForm) {
  const std::u16string fixed = std::u16string(u"   A") + u"5        ";
  ASSERT_EQ(fixed.size(), 13u);
  const std::u16string fixed_with_zero = std::u16string(u"   A") + u"0 5      ";
  for (const std::u16string storage : {fixed, fixed_with_zero, std::u16string(u"A 5"),
                                       std::u16string(u"A 0 5"), std::u16string(u"A5")}) {
    const AccountLookupResult found = decode_account_reference(base(), account_reference(storage));
    EXPECT_TRUE(found.ok) << std::string(storage.begin(), storage.end());
    EXPECT_EQ(found.value.reference.logical, u"60.01");
  }
  const AccountLookupResult three = decode_account_reference(base(), account_reference(u"A 5 6"));
  EXPECT_EQ(three.code, u"account-reference-storage-invalid");
  EXPECT_EQ(three.message, u"expected PLANID and account ID");
  EXPECT_EQ(three.value.kind, value::kind::undefined);
  EXPECT_EQ(decode_account_reference(base(), account_reference(u"Q9")).code,
            u"account-reference-storage-invalid");
  EXPECT_EQ(decode_account_reference(base(), account_reference(u"A 99")).code,
            u"account-reference-not-found");
}

TEST_F(AccountLookup, AOneWordIdentityMatchingTwoAccountsIsAmbiguous) {
  test::TempDir dir;
  test::write_account_table(dir.path(), {{"A", "15", "1", "", "C"}, {"A1", "5", "2", "", "C"}});
  EXPECT_EQ(decode_account_reference(wide(dir.path()), account_reference(u"A15")).code,
            u"account-reference-ambiguous");
}

TEST_F(AccountLookup, OtherValuesAreNotAccountReferences) {
  value::V7Value catalog;
  catalog.kind = value::kind::catalog_reference;
  catalog.has_reference = true;
  catalog.reference = make_context_reference(value::kind::catalog_reference, u"catalog", u"Товары",
                                             u"     1   ", u"", u"")
                          .value();
  const AccountLookupResult refused = decode_account_reference(base(), catalog);
  EXPECT_EQ(refused.code, u"account-reference-invalid");
  EXPECT_EQ(refused.message, u"expected non-empty typed account reference");
  EXPECT_EQ(decode_account_reference(base(), empty_account_value()).code,
            u"account-reference-invalid");
}

TEST_F(AccountLookup, AnAccountWithoutMdidTakesItsChartOrTheReferencesMetadata) {
  EXPECT_EQ(find_account_by_code(base(), u"70", u"", false).value.reference.metadata, u"10");
  EXPECT_EQ(decode_account_reference(base(), account_reference(u"A 7", u"Основной"))
                .value.reference.metadata,
            u"Основной");
}

TEST_F(AccountLookup, StoredIds) {
  EXPECT_EQ(find_account_by_stored_id(base(), test::stored_account_id("6")).value.reference.storage,
            u"A 6");
  EXPECT_EQ(require_storage_id(base(), test::stored_account_id("5")).code,
            u"account-reference-ambiguous");  // 5 is an id in charts A and B
  EXPECT_EQ(find_account_by_stored_id(base(), "").code, u"account-storage-id-empty");
  EXPECT_EQ(find_account_by_stored_id(base(), "5").code, u"account-reference-not-found");
}

TEST(AccountLookupErrors, AMissingTableIsAProviderError) {
  test::TempDir dir;
  const AccountLookupResult failed = find_account_by_code(wide(dir.path()), u"60", u"", false);
  EXPECT_EQ(failed.code, u"account-provider-error");
  EXPECT_FALSE(failed.message.empty());
  EXPECT_EQ(failed.value.kind, value::kind::undefined);
}

}  // namespace
}  // namespace pelmora77::account
