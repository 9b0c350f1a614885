#include "data/dbf/reads/relations/relation_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/attribute_type.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/reads/relations/relation_layout_cache.h"
#include "data/dbf/reads/relations/relation_source_passes.h"
#include "metadata/model/application_model.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

application::MetadataParameter field_type_attribute(const char16_t* id, const char16_t* type,
                                                    const char16_t* aggregate = u"",
                                                    const char16_t* target = u"") {
  application::MetadataParameter attribute;
  attribute.id = id;
  attribute.type_code = type;
  attribute.aggregate_type = aggregate;
  attribute.reference_target = target;
  return attribute;
}

application::ApplicationModel field_type_model() {
  application::ApplicationModel model;
  application::MetadataObject order;
  order.id = u"200";
  order.kind = u"document";
  order.name = u"Заказ";
  order.attributes = {
      field_type_attribute(u"1", u"O", u"Документ.Заказ"),
      field_type_attribute(u"2", u"O"),
      field_type_attribute(u"3", u"B"),
      field_type_attribute(u"4", u"B", u"Справочник.Товары"),
      field_type_attribute(u"5", u"U"),
      field_type_attribute(u"6", u"N"),
      field_type_attribute(u"7", u"D"),
      field_type_attribute(u"8", u"S"),
      field_type_attribute(u"9", u"C"),
      field_type_attribute(u"10", u"E", u"Перечисление.Единицы"),
      field_type_attribute(u"11", u"Документ", u"", u"200"),
      field_type_attribute(u"12", u"Булево"),
      field_type_attribute(u"13", u"", u"Документ"),
  };
  model.objects = {order};
  model.common_attributes = {field_type_attribute(u"90", u"O")};
  return model;
}

TEST(RelationFieldClass, FollowsTheDeclaredType) {
  const application::ApplicationModel model = field_type_model();
  RelationPlanningContext context;
  context.model = &model;
  context.kind_identity = u"200";
  const struct {
    field::LogicalFieldRef field;
    int32_t expected;
  } cases[] = {
      {field::LogicalFieldRef::standard_field(13), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"1"), relation_field_class::relation},
      {field::LogicalFieldRef::attribute_field(u"2"), relation_field_class::relation},
      {field::LogicalFieldRef::attribute_field(u"3"),
       relation_field_class::relation},  // any catalog
      {field::LogicalFieldRef::attribute_field(u"4"), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"5"), relation_field_class::unanswerable},
      {field::LogicalFieldRef::attribute_field(u"6"), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"7"), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"8"), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"9"), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"10"), relation_field_class::unrelated},
      {field::LogicalFieldRef::attribute_field(u"11"), relation_field_class::relation},
      {field::LogicalFieldRef::attribute_field(u"12"), relation_field_class::unanswerable},
      {field::LogicalFieldRef::attribute_field(u"13"), relation_field_class::relation},
      {field::LogicalFieldRef::attribute_field(u"90"), relation_field_class::relation},
      {field::LogicalFieldRef::attribute_field(u"77"), relation_field_class::unanswerable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field.name.begin(), c.field.name.end()));
    EXPECT_EQ(classify_relation_field(context, c.field, u"200"), c.expected);
  }
  // An attribute of another kind is not declared by this one.
  EXPECT_EQ(classify_relation_field(context, field::LogicalFieldRef::attribute_field(u"1"), u"300"),
            relation_field_class::unanswerable);
}

TEST(RelationFieldClass, DescriptorsKnowTheOneDocumentKindTheyName) {
  const application::ApplicationModel model = field_type_model();
  RelationPlanningContext context;
  context.model = &model;
  context.kind_identity = u"200";
  const struct {
    const char16_t* id;
    int32_t value_kind;
    const char16_t* document_kind;
  } cases[] = {
      {u"1", value::kind::document_reference, u"200"},   // by the aggregate's name
      {u"11", value::kind::document_reference, u"200"},  // by the resolved target
      {u"2", value::kind::document_reference, u""},      // any document
      {u"3", value::kind::catalog_reference, u""},
  };
  for (const auto& c : cases) {
    const RelationFieldDescriptor descriptor = make_relation_field_descriptor(
        context, field::LogicalFieldRef::attribute_field(c.id), u"SP1");
    EXPECT_EQ(descriptor.value_kind, c.value_kind);
    EXPECT_EQ(descriptor.document_kind, c.document_kind);
  }
  const AttributeTypeDescription any =
      describe_attribute_type(model, model.objects[0].attributes[1]);
  EXPECT_TRUE(any.open_kind);
  EXPECT_FALSE(any.particular_kind);
  EXPECT_EQ(any.type_text, u"o");
}

TEST(RelationFieldClass, AddingAFieldWithoutARouteFails) {
  const application::ApplicationModel model = field_type_model();
  RelationPlan plan;
  RelationPlanningContext context;
  context.model = &model;
  context.kind_identity = u"200";
  context.plan = &plan;
  RelationSource source;
  source.table.fields = {{"IDDOC", 'C', 9, 0}, {"SP1", 'C', 9, 0}, {"SP5", 'C', 23, 0}};
  add_relation_field(context, source, field::LogicalFieldRef::attribute_field(u"1"));
  ASSERT_EQ(source.fields.size(), 1u);
  EXPECT_EQ(source.fields[0].column, u"SP1");
  EXPECT_TRUE(plan.eligible);
  add_relation_field(context, source, field::LogicalFieldRef::standard_field(13));
  EXPECT_EQ(source.fields.size(), 1u);
  EXPECT_EQ(test::error_of([&] {
              add_relation_field(context, source, field::LogicalFieldRef::attribute_field(u"2"));
            }),
            "logical relation field is unavailable");
  add_relation_field(context, source, field::LogicalFieldRef::attribute_field(u"5"));
  EXPECT_FALSE(plan.eligible);
}

TEST(RelationLayoutMemo, SignaturesAndCapacity) {
  const std::vector<database::Field> layout = {{"IDDOC", 'C', 9, 0}, {"SP1", 'N', 300, 2}};
  EXPECT_EQ(dbf_layout_signature(layout),
            std::string("IDDOC\0C\x09\x00\x00SP1\0N\x2c\x01\x02", 18));
  RelationLayoutCache cache;
  cache.store(u"document", u"1", dbf_layout_signature(layout), {});
  EXPECT_NE(cache.find(u"document", u"1", dbf_layout_signature(layout)), nullptr);
  EXPECT_EQ(cache.find(u"document-lines", u"1", dbf_layout_signature(layout)), nullptr);
  EXPECT_EQ(cache.find(u"document", u"1", dbf_layout_signature({layout[0]})), nullptr);
  for (int i = 2; i <= 256; ++i) {
    const std::string kind = "k" + std::to_string(i);
    cache.store(u"document", std::u16string(kind.begin(), kind.end()), "", {});
  }
  EXPECT_EQ(cache.size(), 256u);
  cache.store(u"document", u"new", "", {});
  EXPECT_EQ(cache.size(), 1u);
}

TEST(RelationRowView, RawBytesStayInsideTheRecord) {
  const std::vector<database::Field> fields = {{"IDDOC", 'C', 9, 0}, {"SP1", 'C', 13, 0}};
  const std::vector<size_t> offsets = {1, 10};
  const std::string record = " ABCDEFGHI0123456789ABC";
  RelationRowView row{reinterpret_cast<const uint8_t*>(record.data()),
                      static_cast<uint32_t>(record.size()), 0, &fields, &offsets};
  const RawFieldBytes second = raw_field_bytes(row, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data), second.width), "0123456789ABC");
  EXPECT_EQ(test::error_of([&] { raw_field_bytes(row, 2); }),
            "relation field outside raw coverage");
  row.length = 20;
  EXPECT_EQ(test::error_of([&] { raw_field_bytes(row, 1); }),
            "relation field outside raw coverage");
}

}  // namespace
}  // namespace pelmora77::data
