// Account references of a base with a chart of accounts, as the writers store them: the resolver
// finds the account in the base's 1SACCS and the encoder writes its PLANID and ID in 13
// characters, or its ID in 9; an account the chart does not hold is refused.
#include "data/dbf/writes/encoding/account_reference_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/writes/encoding/reference_field_encoding.h"
#include "tests/data/accounts/account_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

value::V7Value chart_account(const std::u16string& storage) {
  value::V7Value value;
  value.kind = value::kind::account_reference;
  value.has_reference = true;
  value.reference = make_context_reference(value::kind::account_reference, u"account", u"Основной",
                                           storage, u"", u"")
                        .value();
  return value;
}

TEST(AccountReferenceEncodingOfABase, AccountsOfTheChartAreStoredByPlanAndIdentity) {
  test::TempDir dir;
  test::write_account_table(dir.path(), {{"A", "5", "60", "", "C"}, {"B", "7", "62", "", "E"}});
  FieldEncodingContext context;
  context.resolve_account = account_resolver_for_base(test::wide(dir.path()));
  BindingEntry column;
  column.type_text = u"Счет";
  EXPECT_EQ(encode_reference_field(chart_account(u"A 5"), column, context, 13), "   A     5   ");
  EXPECT_EQ(encode_reference_field(chart_account(u"B 7"), column, context, 9), "     7   ");
  EXPECT_EQ(account_reference_text(test::wide(dir.path()), chart_account(u"B 7")), "   B     7   ");
  EXPECT_EQ(
      test::error_of([&] { encode_reference_field(chart_account(u"A 99"), column, context, 13); }),
      "account reference is unresolved");
  EXPECT_EQ(test::error_of(
                [&] { account_reference_text(test::wide(dir.path()), chart_account(u"A 99")); }),
            "account reference is unresolved");
}

}  // namespace
}  // namespace pelmora77::data
