// Assigning a value type to an attribute and to a stored constant definition.
#include "runtime/module/value_type_assignment.h"

#include <gtest/gtest.h>

namespace pelmora77::module {
namespace {

value::V7Value sample(int32_t kind) {
  value::V7Value value;
  value.kind = kind;
  return value;
}

value::V7Value document_reference() {
  value::V7Value value = sample(value::kind::document_reference);
  value.has_reference = true;
  value.reference.object_kind = u"document";
  value.reference.metadata = u"Приход";
  value.reference.empty = true;
  return value;
}

TEST(ValueTypeAssignment, AttributeTypes) {
  AttributeTypeDescription attribute;
  attribute.name = u"Реквизит";
  attribute.length = 10;
  EXPECT_EQ(
      apply_attribute_type(&attribute, sample(value::kind::number), -1, std::nullopt, {}).code,
      "set-type-size-invalid");
  EXPECT_EQ(apply_attribute_type(nullptr, sample(value::kind::number), 1, 0, {}).code,
            "set-type-size-invalid");
  EXPECT_EQ(apply_attribute_type(&attribute, sample(value::kind::boolean), 1, 0, {}).code,
            "set-type-descriptor-unsupported");
  EXPECT_EQ(attribute.length, 10);  // a failed build changes nothing

  ASSERT_TRUE(
      apply_attribute_type(&attribute, document_reference(), std::nullopt, std::nullopt, {}).ok);
  EXPECT_EQ(attribute.type_name, u"document");
  EXPECT_EQ(attribute.type_text, u"Приход");
  EXPECT_EQ(attribute.length, 0);

  ASSERT_TRUE(apply_attribute_type(&attribute, value::make_undefined_v7_value(), 5, 2, {}).ok);
  EXPECT_EQ(attribute.type_name, u"");
  EXPECT_EQ(attribute.length, 5);
  EXPECT_EQ(attribute.precision, 2);

  TypeBuildOptions keep;
  keep.keep_defaults = true;
  ASSERT_TRUE(
      apply_attribute_type(&attribute, sample(value::kind::number), std::nullopt, 3, keep).ok);
  EXPECT_EQ(attribute.type_name, u"N");
  EXPECT_EQ(attribute.length, 5);
  EXPECT_EQ(attribute.precision, 3);
  EXPECT_EQ(apply_attribute_type(&attribute, sample(value::kind::text), 1, 0, {}).code,
            "set-type-descriptor-unsupported");
  TypeBuildOptions texts;
  texts.text_kinds = true;
  EXPECT_TRUE(apply_attribute_type(&attribute, sample(value::kind::text), 1, 0, texts).ok);
}

TEST(ValueTypeAssignment, ConstantDefinitions) {
  ValueDefinitionStore store;
  store.definitions.push_back({u"Курс", u"Rate", {}});
  store.definitions.push_back({u"Фирма", u"Firm", {}});
  store.cached_values = {{u"Фирма", {}}, {u"Курс", {}}, {u"Фирма", {}}};
  EXPECT_EQ(set_value_type(store, u"Нет", sample(value::kind::number), 0, 0).code,
            "constant-unknown");
  EXPECT_EQ(set_value_type(store, u"Rate", sample(value::kind::number), 10, 2).code,
            "set-type-target-not-dynamic");
  ASSERT_EQ(store.dynamic_definitions.count(u"Курс"), 1u);
  EXPECT_FALSE(store.dynamic_definitions.at(u"Курс"));
  store.dynamic_definitions[u"Курс"] = true;
  EXPECT_EQ(set_value_type(store, u"Курс", sample(value::kind::number), -1, 0).code,
            "set-type-size-invalid");
  EXPECT_EQ(set_value_type(store, u"Курс", document_reference(), 1, 0).code,
            "set-type-descriptor-unsupported");
  const SetValueTypeResult set = set_value_type(store, u"Курс", sample(value::kind::number), 10, 4);
  EXPECT_TRUE(set.ok);
  EXPECT_EQ(set.code, "ok");
  EXPECT_EQ(store.definitions[0].type.type_name, u"N");
  ASSERT_EQ(store.cached_values.size(), 2u);
  EXPECT_EQ(store.cached_values[0].name, u"Фирма");
  EXPECT_EQ(store.cached_values[1].name, u"Фирма");
}

}  // namespace
}  // namespace pelmora77::module
