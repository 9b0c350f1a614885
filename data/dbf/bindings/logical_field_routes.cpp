// Route resolution of logical fields: presentation, standard fields by number, attributes
// through the binding registry and the model.
#include "data/dbf/bindings/logical_field_routes.h"

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

namespace {

constexpr const char16_t* kUnresolved = u"logical-field-unresolved";

const char16_t* kind_word(int32_t object_kind_code) {
  if (object_kind_code == object_kind::catalog) return u"catalog";
  if (object_kind_code == object_kind::journal) return u"journal";
  return u"document";
}

int32_t registry_kind(int32_t object_kind_code) {
  return object_kind_code >= 0 && object_kind_code <= 3 ? object_kind_code
                                                        : object_kind::document_header;
}

const application::MetadataParameter* find_in(
    const std::vector<application::MetadataParameter>& attributes, const std::u16string& id) {
  for (const application::MetadataParameter& attribute : attributes) {
    if (attribute.id == id) return &attribute;
  }
  return nullptr;
}

bool fail(std::u16string* error, const std::u16string& text) {
  *error = text;
  return false;
}

}  // namespace

bool resolve_logical_field_route(const std::vector<database::Field>& layout,
                                 const field::LogicalFieldRef& field, int32_t object_kind_code,
                                 const std::u16string& identity,
                                 const application::ApplicationModel* model,
                                 const BindingRegistry* bindings, LogicalFieldRoute* route,
                                 std::u16string* error) {
  if (route == nullptr || error == nullptr) {
    if (error != nullptr) *error = kUnresolved;
    return false;
  }
  if (!field.is_consistent()) return fail(error, kUnresolved);
  route->field = field;
  route->column.clear();
  route->not_stored = false;
  route->outside_row = false;
  if (field.kind == field::form::text) {
    route->not_stored = true;
    return true;
  }
  if (field.kind == field::form::standard) {
    route->column = standard_field_column(field.number, object_kind_code);
    if (route->column.empty() || find_dbf_field(layout, route->column) < 0) {
      return fail(error, kUnresolved);
    }
    return true;
  }
  const bool journal = object_kind_code == object_kind::journal;
  if (bindings != nullptr) {
    if (const BindingEntry* entry =
            bindings->find(registry_kind(object_kind_code), identity, field)) {
      const std::u16string label = entry->route_label.empty() ? kUnresolved : entry->route_label;
      if (entry->storage_kind == storage_kind::unresolved || entry->column.empty()) {
        if (entry->storage_kind != storage_kind::outside_row) return fail(error, label);
      }
      if (entry->storage_kind == storage_kind::outside_row) {
        route->outside_row = true;
        return true;
      }
      if (entry->storage_kind != storage_kind::standard_column &&
          entry->storage_kind != storage_kind::attribute_column) {
        return fail(error, u"logical-field-not-stored-in-dbf-route");
      }
      route->column = entry->column;
      if (!entry->confirmed && !journal && find_dbf_field(layout, route->column) < 0) {
        return fail(error, label);
      }
    }
  }
  if (model == nullptr) return fail(error, kUnresolved);
  const application::MetadataParameter* attribute =
      find_column_attribute(*model, kind_word(object_kind_code), identity, field.name);
  const application::MetadataParameter* as_document =
      journal ? find_column_attribute(*model, u"document", identity, field.name) : nullptr;
  if (attribute == nullptr) attribute = as_document;
  if (attribute == nullptr) return fail(error, kUnresolved);
  if (journal && find_in(model->common_attributes, field.name) == nullptr &&
      as_document == nullptr) {
    route->not_stored = true;
    return true;
  }
  if (route->column.empty()) {
    route->column = attribute->standard_field != 0
                        ? standard_field_column(attribute->standard_field, object_kind_code)
                        : u"SP" + field.name;
  }
  if (route->column.empty()) return fail(error, kUnresolved);
  if (journal) return true;
  if (find_dbf_field(layout, route->column) < 0) return fail(error, kUnresolved);
  return true;
}

bool resolve_logical_field_routes(const std::vector<database::Field>& layout,
                                  const std::vector<field::LogicalFieldRef>& fields,
                                  int32_t object_kind_code, const std::u16string& identity,
                                  const application::ApplicationModel* model,
                                  const BindingRegistry* bindings,
                                  std::vector<LogicalFieldRoute>* routes, std::u16string* error,
                                  bool lenient) {
  if (routes == nullptr || error == nullptr) return false;
  routes->clear();
  routes->reserve(fields.size());
  for (const field::LogicalFieldRef& field : fields) {
    LogicalFieldRoute route;
    if (resolve_logical_field_route(layout, field, object_kind_code, identity, model, bindings,
                                    &route, error)) {
      routes->push_back(std::move(route));
      continue;
    }
    if (!lenient) {
      *error += field.kind == field::form::attribute ? u";metadata-id=" + field.name
                                                     : u";system=" + decimal_text(field.number);
      return false;
    }
    LogicalFieldRoute failed;
    failed.field = field;
    failed.outside_row = true;
    routes->push_back(std::move(failed));
  }
  return true;
}

}  // namespace pelmora77::data
