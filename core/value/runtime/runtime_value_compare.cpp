// Equality and ordering of run-time values.
#include "core/value/runtime/runtime_value_compare.h"

#include "core/value/applied/value_compare.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"

namespace pelmora77::value {

namespace {

// Replaces an object handle's restored value by its presentation text from the context.
bool present_handle(const module::RuntimeValue& handle, module::IRuntimeContext* context,
                    V7Value& side) {
  if (handle.kind() != module::runtime_kind::object) return true;
  if (context == nullptr) return false;
  module::RuntimeRequest request;
  request.kind = module::request_kind::global_name;
  request.name = "Строка";
  request.member = "Строка";
  request.arguments.push_back(handle);
  module::RuntimeResponse response;
  context->call(response, request);
  if (!response.handled || !response.ok || response.value.kind() != module::runtime_kind::text) {
    return false;
  }
  V7Value presented;
  if (!restore_v7_value(response.value, &presented)) return false;
  side = std::move(presented);
  return true;
}

}  // namespace

bool compare_runtime_values(const module::RuntimeValue& a, const module::RuntimeValue& b,
                            module::IRuntimeContext* context, int32_t& order) {
  V7Value x;
  V7Value y;
  if (!restore_v7_value(a, &x) || !restore_v7_value(b, &y)) return false;
  if (compare_v7_values_or_presentation(x, y, order)) return true;
  if (!present_handle(a, context, x) || !present_handle(b, context, y)) return false;
  return compare_v7_values_or_presentation(x, y, order);
}

}  // namespace pelmora77::value

namespace pelmora77::module {

namespace {

bool is_reference_typed(const RuntimeValue& value) {
  const value::SharedV7Value& typed = value.typed();
  return typed && typed->has_reference &&
         value::reference_is_well_formed(typed->kind, typed->reference);
}

bool scalar_fields_equal(const RuntimeValue& a, const RuntimeValue& b, bool compare_object_text) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case runtime_kind::none:
      return true;
    case runtime_kind::integer:
      return a.integer() == b.integer();
    case runtime_kind::boolean:
      return a.boolean() == b.boolean();
    case runtime_kind::text:
      return a.text() == b.text();
    case runtime_kind::object:
      return compare_object_text && a.context() == b.context() && a.text() == b.text();
    default:
      return false;
  }
}

}  // namespace

bool runtime_values_equal(const RuntimeValue& a, const RuntimeValue& b, bool compare_object_text) {
  if (compare_object_text && a.kind() == runtime_kind::object && b.kind() == runtime_kind::object &&
      a.context() == b.context() && a.text() == b.text()) {
    return true;
  }
  const bool a_reference = is_reference_typed(a);
  const bool b_reference = is_reference_typed(b);
  if (a_reference) {
    return b_reference && a.typed()->kind == b.typed()->kind &&
           value::references_equal(a.typed()->reference, b.typed()->reference);
  }
  if (b_reference) return false;
  return scalar_fields_equal(a, b, compare_object_text);
}

}  // namespace pelmora77::module
