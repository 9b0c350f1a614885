// Module context: identities of the catalog elements module code loads, and the bindings of their
// periodic attributes.
#include <utility>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {

namespace {

constexpr int32_t kDescriptionField = object_runtime::standard_field::description;

bool is_catalog_element_reference(const value::Reference& reference) {
  return reference.object_kind == u"catalog" && !reference.empty &&
         value::reference_is_well_formed(value::kind::catalog_reference, reference);
}

// The attribute's type is the catalog type without naming a catalog.
bool is_generic_catalog_attribute(const application::MetadataParameter& attribute) {
  if (!attribute.type_code.empty() && attribute.type_code != u"B") return false;
  if (!attribute.reference_target.empty() || !attribute.aggregate_type.empty()) return false;
  const std::string kind = text::utf8_copy_or_empty(utf16_to_utf8(attribute.reference_kind));
  return !kind.empty() && (kind == text::utf8_copy_or_empty("Справочник") ||
                           kind == text::utf8_copy_or_empty("catalog"));
}

}  // namespace

RuntimeResponse catalog_object_identity(ModuleContext& context,
                                        const object_runtime::CatalogObjectState& element) {
  if (!is_catalog_element_reference(element.reference))
    return make_error_response("catalog-object-identity-invalid");
  const uint64_t number = context.catalog_object_counter_++;
  const std::string identity =
      context.catalog_handle_prefix() + "/object/" + std::to_string(number);

  value::V7Value object;
  object.kind = value::kind::catalog_object;
  object.has_reference = true;
  object.reference = element.reference;
  object.object_identity = utf8_to_utf16(identity);
  const field::LogicalFieldRef description =
      field::LogicalFieldRef::standard_field(kDescriptionField);
  for (const object_runtime::FieldValue& field : element.fields) {
    if (field.field == description && !field.value.text.empty()) {
      value::set_presentation_text(object, field.value.text);
      break;
    }
  }
  RuntimeValue value;
  if (!value::retain_v7_value(object, &value))
    return make_error_response("catalog-object-runtime-value-invalid");
  context.loaded_catalogs_.emplace(identity, element);
  return make_value_response(std::move(value));
}

RuntimeResponse ModuleContext::make_periodic_catalog_attribute(
    const value::Reference& element, const application::MetadataParameter& attribute,
    const std::optional<std::string>& owner_kind, const std::optional<std::string>& date) {
  if (!periodic_catalog_state_ || !periodic_catalog_state_->reader)
    return make_error_response("periodic-attribute-source-unavailable");
  std::optional<std::string> read_date = date ? date : module_periodic_date_;
  if (!read_date && session_state_) {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    // The empty date is no date of the session.
    const value::V7Date& session_date = session_state_->session_date;
    if (value::is_valid_date(session_date) &&
        value::compare_dates(session_date, value::V7Date{}) != 0)
      read_date = utf16_to_utf8(value::make_date_value(session_date).date);
  }
  const std::string attribute_key = utf16_to_utf8(attribute.id);
  const std::string key = catalog_handle_prefix_ + ":periodic:" + owner_kind.value_or("reference") +
                          ":" + utf16_to_utf8(element.metadata) + ":" +
                          utf16_to_utf8(element.storage) + ":" + attribute_key;

  auto& bindings = periodic_catalog_state_->bindings;
  const auto found = bindings.find(key);
  if (found != bindings.end()) {
    PeriodicCatalogContextState::Binding& binding = found->second;
    binding.reference = element;
    binding.date = read_date;
    binding.owner_kind = owner_kind.value_or("");
    if (!binding.generic_catalog) binding.description = attribute;
  } else {
    PeriodicCatalogContextState::Binding binding;
    binding.attribute = attribute_key;
    binding.date = read_date;
    binding.reference = element;
    binding.description = attribute;
    binding.generic_catalog = is_generic_catalog_attribute(attribute);
    binding.owner_kind = owner_kind.value_or("");
    bindings.emplace(key, std::move(binding));
  }

  value::V7Value object;
  object.kind = value::kind::periodic_attribute;
  object.object_identity = utf8_to_utf16(key);
  RuntimeValue value;
  std::string error;
  if (!value::retain_v7_value(object, &value, &error)) return make_error_response(error);
  return make_value_response(std::move(value));
}

}  // namespace pelmora77::module
