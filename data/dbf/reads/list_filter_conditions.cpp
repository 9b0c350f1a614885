// List filter conditions and standard field values of reads (see the header).
#include "data/dbf/reads/list_filter_conditions.h"

#include <stdexcept>

#include "core/text/text.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "storage/dbf/dbf_field_text.h"

namespace pelmora77::data {

namespace {

constexpr int32_t kParentField = 3;
constexpr int32_t kOwnerField = 4;

bool fail(ListFilterContext& context, const char16_t* code, const char16_t* message) {
  context.error_code = code;
  context.error_message = message;
  return false;
}

// The stored bytes a parent or owner filter selects: a typed reference's own identity or a
// "dbf-id:" text; spaces of the column width for an empty value.
std::optional<std::string> filter_identity(const FilterValue& value, const std::string& text,
                                           const database::Field& column) {
  std::u16string identity;
  if (value.has_typed && value.typed.has_reference) {
    if (!value.typed.reference.empty) identity = value.typed.reference.storage;
  } else {
    identity = utf8_to_utf16(text);
    if (identity.empty() && !text.empty()) return std::nullopt;
  }
  if (identity.empty()) return std::string(column.length, ' ');
  return parse_dbf_identity(identity);
}

}  // namespace

std::optional<std::string> filter_value_text(const FilterValue& value) {
  if (value.has_typed) return value_to_field_text(value.typed);
  std::string text = utf16_to_utf8(value.plain);
  if (text.empty() && !value.plain.empty()) return std::nullopt;
  return text;
}

bool encode_list_filter_condition(ListFilterContext& context, const ListFilter& filter) {
  if (!filter.use) return true;
  const std::optional<std::string> text = filter_value_text(filter.value);
  if (!text) {
    return fail(context, u"filter-value-invalid",
                u"типизированное значение фильтра не кодируется для provider");
  }
  static const std::vector<database::Field> kNoColumns;
  const std::vector<database::Field>& layout =
      context.layout != nullptr ? *context.layout : kNoColumns;
  LogicalFieldRoute route;
  std::u16string error;
  const bool resolved = resolve_logical_field_route(layout, filter.field, context.object_kind_code,
                                                    context.object_identity, context.model,
                                                    context.bindings, &route, &error);
  if (!resolved || route.not_stored || route.outside_row || route.column.empty()) {
    return fail(context, u"logical-field-unresolved", u"логическое поле фильтра не разрешено");
  }
  const int32_t index = find_dbf_field(layout, route.column);
  if (index < 0) throw std::runtime_error("filter DBF field is absent");
  const database::Field& column = layout[static_cast<size_t>(index)];
  const bool parent =
      filter.field.kind == field::form::standard && filter.field.number == kParentField;
  const bool owner =
      filter.field.kind == field::form::standard && filter.field.number == kOwnerField;
  if (parent || owner) {
    const std::optional<std::string> bytes = filter_identity(filter.value, *text, column);
    if (!bytes) {
      return parent ? fail(context, u"parent-identity-invalid",
                           u"идентификатор родительской группы не является opaque provider key")
                    : fail(context, u"owner-identity-invalid",
                           u"идентификатор владельца не является opaque provider key");
    }
    context.exact_identities.emplace_back(route.column, *bytes);
  } else {
    context.conditions.emplace_back(column, *text);
  }
  context.used_columns.insert(route.column);
  return true;
}

void put_standard_field_value(const StandardFieldReadContext& context, int32_t number,
                              const std::u16string& column) {
  if (context.layout == nullptr || context.row == nullptr || context.fields == nullptr) return;
  const int32_t index = find_dbf_field(*context.layout, column);
  if (index < 0 || static_cast<size_t>(index) >= context.row->values.size()) return;
  std::u16string text = field_value_to_text(context.row->values[static_cast<size_t>(index)]);
  if (number == 9) text = format_time_of_day(text);
  const field::LogicalFieldRef ref = field::LogicalFieldRef::standard_field(number);
  for (ObjectReadField& entry : *context.fields) {
    if (entry.field == ref) {
      entry.value = std::move(text);
      return;
    }
  }
  context.fields->push_back({ref, standard_field_caption(number), std::move(text)});
}

}  // namespace pelmora77::data
