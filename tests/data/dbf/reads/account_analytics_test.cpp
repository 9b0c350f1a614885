#include "data/dbf/reads/account_analytics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "tests/data/accounts/account_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::wide;

value::V7Value account(const std::u16string& storage, const std::u16string& text = u"") {
  value::V7Value value;
  value.kind = value::kind::account_reference;
  value.has_reference = true;
  if (!storage.empty()) {
    value.reference =
        make_context_reference(value::kind::account_reference, u"account", u"12", storage, u"", u"")
            .value();
  }
  value.text = text;
  return value;
}

class AccountAnalyticsRead : public ::testing::Test {
 protected:
  AccountAnalyticsRead() {
    test::AccountFixtureRow sixty{"A", "5", "60.01", "", "C"};
    sixty.sc0 = "a";
    sixty.sc1 = "0";
    sixty.sc2 = "Z";
    sixty.currency = "1";
    test::AccountFixtureRow other{"B", "7", "62", "", "D"};
    other.sc0 = "1-";
    other.quantity = "1";
    test::write_account_table(dir_.path(), {sixty, other});
    ProviderSetup setup;
    setup.base_directory = wide(dir_.path());
    provider_ = std::make_unique<DbfApplicationDataProvider>(std::move(setup));
  }
  test::TempDir dir_;
  std::unique_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(AccountAnalyticsRead, KindsAndFlagsByIdentityOrCode) {
  const AccountAnalytics sixty = provider_->read_account_analytics(account(u"A 5"));
  EXPECT_TRUE(sixty.found);
  EXPECT_EQ(sixty.code, u"ok");
  EXPECT_EQ(sixty.subconto_kinds, (std::vector<std::u16string>{u"10", u"35"}));
  EXPECT_TRUE(sixty.currency);
  EXPECT_FALSE(sixty.quantity);
  const AccountAnalytics by_code = provider_->read_account_analytics(account(u"", u"60 . 01"));
  EXPECT_TRUE(by_code.found);
  EXPECT_EQ(by_code.subconto_kinds, sixty.subconto_kinds);
  const AccountAnalytics other_chart = provider_->read_account_analytics(account(u"B 7"));
  EXPECT_TRUE(other_chart.quantity);
  EXPECT_TRUE(other_chart.subconto_kinds.empty());  // a hyphen drops the kind
}

TEST_F(AccountAnalyticsRead, TheProjectionIsReadOnce) {
  EXPECT_TRUE(provider_->read_account_analytics(account(u"A 5")).found);
  test::write_account_table(dir_.path(), {{"A", "5", "60.01", "", "C"}, {"A", "8", "70", "", "E"}});
  const AccountAnalytics added = provider_->read_account_analytics(account(u"A 8"));
  EXPECT_EQ(added.code, u"account-analytics-not-found");
  EXPECT_EQ(added.message, u"счет отсутствует в типизированной проекции выбранной базы");
}

TEST_F(AccountAnalyticsRead, OtherValuesAndBrokenTables) {
  value::V7Value number;
  number.kind = value::kind::number;
  EXPECT_EQ(provider_->read_account_analytics(number).code, u"account-reference-invalid");
  EXPECT_EQ(provider_->read_account_analytics(account(u"")).code, u"account-reference-invalid");

  test::TempDir broken;
  test::write_account_table(broken.path(), {{"A", "5", "60", "", "C"}}, "ISFOLDER");
  ProviderSetup setup;
  setup.base_directory = wide(broken.path());
  DbfApplicationDataProvider provider(std::move(setup));
  const AccountAnalytics failed = provider.read_account_analytics(account(u"A 5"));
  EXPECT_EQ(failed.code, u"provider-error");
  EXPECT_EQ(failed.message, u"1SACCS schema is incomplete");
}

}  // namespace
}  // namespace pelmora77::data
