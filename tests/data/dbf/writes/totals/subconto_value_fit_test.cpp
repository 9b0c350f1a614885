#include "data/dbf/writes/totals/subconto_value_fit.h"

#include <gtest/gtest.h>

namespace pelmora77::data {
namespace {

value::V7Value subconto_reference(int32_t kind, const std::u16string& object_kind,
                                  const std::u16string& metadata, bool typed) {
  value::V7Value value;
  value.kind = kind;
  value.has_reference = typed;
  value.reference.object_kind = object_kind;
  value.reference.metadata = metadata;
  value.reference.identity_mode = value::identity_mode::storage;
  value.reference.storage = u"     1AB ";
  return value;
}

TEST(SubcontoValueFit, ValuesFitTheKindsTheyName) {
  const value::V7Value goods =
      subconto_reference(value::kind::catalog_reference, u"catalog", u"Goods", true);
  const value::V7Value invoice =
      subconto_reference(value::kind::document_reference, u"document", u"Invoice", true);
  value::V7Value undefined = value::make_undefined_v7_value();
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"Goods";
  value::V7Value empty_goods = goods;
  empty_goods.reference.empty = true;

  const SubcontoKindShape any_catalog{true, u"Справочник", u""};
  const SubcontoKindShape goods_only{true, u"catalog", u"Goods"};
  const SubcontoKindShape strict_goods{false, u"Catalog", u"Goods"};
  const SubcontoKindShape documents{true, u"Document", u""};
  const SubcontoKindShape anything{true, u"Произвольный", u""};
  struct Case {
    const char* name;
    const value::V7Value* value;
    const SubcontoKindShape* kind;
    bool fits;
  };
  const Case cases[] = {
      {"catalog in any catalog", &goods, &any_catalog, true},
      {"catalog in its catalog", &goods, &goods_only, true},
      {"document in a catalog kind", &invoice, &any_catalog, false},
      {"document in a document kind", &invoice, &documents, true},
      {"typed value where the kind allows nothing", &goods, &strict_goods, false},
      {"any reference in an open kind", &invoice, &anything, true},
      {"undefined where allowed", &undefined, &goods_only, true},
      {"undefined where not allowed", &undefined, &strict_goods, false},
      {"empty reference where not allowed", &empty_goods, &strict_goods, false},
      {"a string", &text, &anything, false},
  };
  for (const Case& c : cases) EXPECT_EQ(subconto_value_fits(*c.value, *c.kind), c.fits) << c.name;
}

}  // namespace
}  // namespace pelmora77::data
