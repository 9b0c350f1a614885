// Assigning a value type to attributes and to stored value definitions.
#include "runtime/module/value_type_assignment.h"

#include <algorithm>

#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {

bool build_attribute_type(const AttributeTypeDescription& old, const value::V7Value& type,
                          std::optional<int32_t> length, std::optional<int32_t> precision,
                          TypeBuildOptions options, AttributeTypeDescription& out) {
  AttributeTypeDescription built = old;
  built.type_name.clear();
  built.type_text.clear();
  built.length = length ? *length : (options.keep_defaults ? old.length : 0);
  built.precision = precision ? *precision : (options.keep_defaults ? old.precision : 0);
  if (type.has_reference) {
    if (options.catalog_only && type.kind != value::kind::catalog_reference) return false;
    built.type_name =
        options.catalog_only ? std::u16string(u"catalog") : type.reference.object_kind;
    built.type_text = type.reference.metadata;
    if (built.type_name.empty()) return false;
  } else if (type.kind == value::kind::string ||
             (options.text_kinds &&
              (type.kind == value::kind::scalar || type.kind == value::kind::text))) {
    built.type_name = u"S";
  } else if (type.kind == value::kind::number) {
    built.type_name = u"N";
  } else if (type.kind == value::kind::date) {
    built.type_name = u"D";
  } else if (type.kind != value::kind::undefined) {
    return false;
  }
  out = std::move(built);
  return true;
}

RuntimeResponse apply_attribute_type(AttributeTypeDescription* attribute,
                                     const value::V7Value& type, std::optional<int32_t> length,
                                     std::optional<int32_t> precision, TypeBuildOptions options) {
  if (!attribute || (length && *length < 0) || (precision && *precision < 0))
    return make_error_response("set-type-size-invalid");
  AttributeTypeDescription built;
  if (!build_attribute_type(*attribute, type, length, precision, options, built))
    return make_error_response("set-type-descriptor-unsupported");
  *attribute = std::move(built);
  return make_value_response(RuntimeValue());
}

SetValueTypeResult set_value_type(ValueDefinitionStore& store, std::u16string_view name,
                                  const value::V7Value& type, int32_t length, int32_t precision) {
  const auto definition =
      std::find_if(store.definitions.begin(), store.definitions.end(),
                   [name](const ValueDefinitionStore::Definition& candidate) {
                     return candidate.name == name || candidate.second_name == name;
                   });
  if (definition == store.definitions.end()) return {false, "constant-unknown"};
  const bool dynamic = store.dynamic_definitions.emplace(definition->name, false).first->second;
  if (!dynamic) return {false, "set-type-target-not-dynamic"};
  if (length < 0 || precision < 0) return {false, "set-type-size-invalid"};
  TypeBuildOptions options;
  options.catalog_only = true;
  AttributeTypeDescription built;
  if (!build_attribute_type(definition->type, type, length, precision, options, built))
    return {false, "set-type-descriptor-unsupported"};
  definition->type = std::move(built);
  const std::u16string& defined = definition->name;
  store.cached_values.erase(
      std::remove_if(store.cached_values.begin(), store.cached_values.end(),
                     [&defined](const ValueDefinitionStore::CachedValue& cached) {
                       return cached.name == defined;
                     }),
      store.cached_values.end());
  return {true, "ok"};
}

}  // namespace pelmora77::module
