// Relation fields of a document kind (see the header).
#include "data/dbf/reads/relations/relation_fields.h"

#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/attribute_type.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/provider/provider_lookups.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

namespace {

using text::is_one_of;

const application::MetadataParameter* declared_attribute(const RelationPlanningContext& context,
                                                         const field::LogicalFieldRef& field,
                                                         const std::u16string& kind_identity) {
  if (context.model == nullptr) return nullptr;
  return find_attribute_by_id(*context.model, u"document", kind_identity, field);
}

void mark_ineligible(const RelationPlanningContext& context) {
  if (context.plan != nullptr) context.plan->eligible = false;
}

}  // namespace

int32_t classify_relation_field(const RelationPlanningContext& context,
                                const field::LogicalFieldRef& field,
                                const std::u16string& kind_identity) {
  if (field.kind == field::form::standard) return relation_field_class::unrelated;
  const application::MetadataParameter* attribute =
      declared_attribute(context, field, kind_identity);
  if (attribute == nullptr) return relation_field_class::unanswerable;
  const AttributeTypeDescription type = describe_attribute_type(*context.model, *attribute);
  if (type.value_kind == value::kind::document_reference || type.open_kind ||
      type.type_text == u"o") {
    return relation_field_class::relation;
  }
  if ((type.particular_kind && type.value_kind != value::kind::composite_reference) ||
      type.value_kind == value::kind::date || type.value_kind == value::kind::number ||
      is_one_of(type.type_text, {u"s", u"c", u"строка", u"string"})) {
    return relation_field_class::unrelated;
  }
  return relation_field_class::unanswerable;
}

RelationFieldDescriptor make_relation_field_descriptor(const RelationPlanningContext& context,
                                                       const field::LogicalFieldRef& field,
                                                       const std::u16string& column) {
  RelationFieldDescriptor descriptor;
  descriptor.field = field;
  descriptor.column = column;
  const application::MetadataParameter* attribute =
      declared_attribute(context, field, context.kind_identity);
  if (attribute == nullptr) return descriptor;
  const AttributeTypeDescription type = describe_attribute_type(*context.model, *attribute);
  descriptor.value_kind = type.value_kind;
  descriptor.document_kind = type.target_identity;
  return descriptor;
}

void add_relation_field(const RelationPlanningContext& context, RelationSource& source,
                        const field::LogicalFieldRef& field) {
  LogicalFieldRoute route;
  std::u16string error;
  if (!resolve_logical_field_route(source.table.fields, field, source.object_kind_code,
                                   context.kind_identity, context.model, context.bindings, &route,
                                   &error)) {
    throw std::runtime_error("logical relation field is unavailable");
  }
  const int32_t kind = classify_relation_field(context, field, context.kind_identity);
  if (kind == relation_field_class::unanswerable) return mark_ineligible(context);
  if (kind != relation_field_class::relation) return;
  if (route.not_stored || route.outside_row || route.column.empty() ||
      find_dbf_field(source.table.fields, route.column) < 0) {
    return mark_ineligible(context);
  }
  source.fields.push_back(make_relation_field_descriptor(context, field, route.column));
}

}  // namespace pelmora77::data
