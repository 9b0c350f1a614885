// Default references of a new catalog element, found from the catalog's attributes in the model
// and their bindings, and written through the generic reference encoder.
#include "data/dbf/writes/catalogs/catalog_default_references.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"
#include "data/dbf/writes/encoding/reference_field_encoding.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {
namespace {

bool is_catalog_type(const BindingEntry& binding) {
  const std::u16string kind = normalize_name_key(binding.type_detail_1);
  if (!kind.empty()) return kind == u"catalog";
  const std::u16string type = normalize_name_key(binding.type_text);
  return type == u"b" || type == u"справочник" || type == u"catalog";
}

bool is_set_by(const std::vector<FieldChange>& changes, const field::LogicalFieldRef& field) {
  return std::any_of(changes.begin(), changes.end(),
                     [&](const FieldChange& change) { return change.field == field; });
}

// The 9-character column of the row that holds the attribute, if it has one.
std::optional<std::string> default_reference_column(own_document_storage::Image& image,
                                                    const field::LogicalFieldRef& field,
                                                    const application::ApplicationModel& model,
                                                    const BindingRegistry& bindings,
                                                    const std::u16string& catalog_id) {
  LogicalFieldRoute route;
  std::u16string error;
  if (!resolve_logical_field_route(image.schema.fields, field, 0, catalog_id, &model, &bindings,
                                   &route, &error) ||
      route.outside_row || route.not_stored) {
    return {};
  }
  const int32_t index = find_dbf_field(image.schema.fields, route.column);
  if (index < 0) return {};
  const database::Field& column = image.schema.fields[static_cast<size_t>(index)];
  if (column.type != 'C' || column.length != 9) return {};
  if (column.name == "ID" || column.name == "PARENTID" || column.name == "PARENTEXT") return {};
  return column.name;
}

}  // namespace

void write_catalog_default_references(own_document_storage::Image& image, uint32_t row,
                                      const std::vector<FieldChange>& changes,
                                      const application::ApplicationModel& model,
                                      const BindingRegistry& bindings,
                                      const std::u16string& catalog_id) {
  const application::MetadataObject* catalog = model.find_object(u"catalog", catalog_id);
  if (catalog == nullptr) return;
  // Empty references need no stored identity, so no dictionary map.
  const FieldEncodingContext encoding{&model, nullptr, {}};
  for (const application::MetadataParameter& attribute : catalog->attributes) {
    if (attribute.periodic || attribute.table_part) continue;
    const field::LogicalFieldRef field = field::LogicalFieldRef::attribute_field(attribute.id);
    if (is_set_by(changes, field)) continue;
    const BindingEntry* binding = bindings.find(0, catalog_id, field);
    if (binding == nullptr || !binding->confirmed ||
        binding->storage_kind != storage_kind::attribute_column || !is_catalog_type(*binding) ||
        is_account_binding(*binding)) {
      continue;
    }
    // The model names the catalog an attribute refers to; the binding carries the same identity
    // as its declared reference.
    const std::u16string& type_name =
        attribute.reference_target.empty() ? binding->type_detail_2 : attribute.reference_target;
    if (type_name.empty() || type_name == u"*") continue;
    const std::optional<std::string> column =
        default_reference_column(image, field, model, bindings, catalog_id);
    if (!column) continue;
    const std::optional<value::Reference> reference = make_context_reference(
        value::kind::catalog_reference, u"catalog", type_name, u"", u"", u"");
    if (!reference) throw std::runtime_error("catalog default reference metadata is invalid");
    value::V7Value empty;
    empty.kind = value::kind::catalog_reference;
    empty.has_reference = true;
    empty.reference = *reference;
    image.write_exact_width_field(row, *column,
                                  encode_reference_field(empty, *binding, encoding, 9));
  }
}

}  // namespace pelmora77::data
