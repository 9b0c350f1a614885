#include "core/value/applied/scalar_order.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_value.h"
#include "tests/core/value/value_fixtures.h"

namespace pelmora77::value {
namespace {

using module::RuntimeValue;
using test::account;
using test::catalog_item;
using test::enumeration_value;
using test::object_of;
using test::scalar_of;

TEST(ScalarOrder, ClassesAndReferences) {
  struct Case {
    const char* name;
    V7Value a;
    V7Value b;
    bool ok;
    int32_t order;
  };
  V7Value other_catalog = catalog_item(u"Abc", u"9");
  V7Value ill = catalog_item(u"Goods", u"1");
  ill.reference.object_kind = u"document";
  const std::vector<Case> cases = {
      {"empty before number", set_empty_v7_value(), scalar_of(kind::number, u"1"), true, -1},
      {"number before string 0", scalar_of(kind::number, u"1"), scalar_of(kind::string, u"0"), true,
       -1},
      {"text before date", scalar_of(kind::text, u"z"),
       scalar_of(kind::date, u"2024-01-01 00:00:00"), true, -1},
      {"date before account", scalar_of(kind::date, u"2024-01-01 00:00:00"), account(u"41"), true,
       -1},
      {"account before catalog", account(u"41"), catalog_item(u"Goods", u"1"), true, -1},
      {"catalog after number", catalog_item(u"Goods", u"1"), scalar_of(kind::number, u"1"), true,
       1},
      {"catalogs by name", catalog_item(u"Goods", u"1"), other_catalog, true, 1},
      {"same catalog by storage", catalog_item(u"Goods", u"1"), catalog_item(u"Goods", u"2"), true,
       -1},
      {"accounts normalised", account(u"41 0 1"), account(u"41 1"), true, 0},
      {"enumeration by value name", enumeration_value(u"E", u"B"), enumeration_value(u"E", u"A"),
       true, 1},
      {"numbers by value", scalar_of(kind::number, u"10"), scalar_of(kind::number, u"9"), true, 1},
      {"undefined and empty do not order", make_undefined_v7_value(), set_empty_v7_value(), false,
       0},
      {"two text values do not order", scalar_of(kind::text, u"a"), scalar_of(kind::text, u"b"),
       false, 0},
      {"ill-formed reference", ill, catalog_item(u"Goods", u"1"), false, 0},
      {"unordered kind", object_of(kind::value_list, u"l"), set_empty_v7_value(), false, 0},
      {"unordered second", set_empty_v7_value(), test::boolean_of(true), false, 0},
  };
  for (const Case& c : cases) {
    int32_t order = 0;
    EXPECT_EQ(compare_v7_scalars(c.a, c.b, &order), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(order, c.order) << c.name;
    }
  }
  EXPECT_FALSE(compare_v7_scalars(set_empty_v7_value(), set_empty_v7_value(), nullptr));
  EXPECT_EQ(reference_order_key(account(u" 41\t1")), u"41 1");
}

}  // namespace
}  // namespace pelmora77::value
