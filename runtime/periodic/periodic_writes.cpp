// The periodic object's writes: the pending value and date, the type given by НазначитьТип, and
// the write and delete requests handed to the module context's writer.
#include <utility>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "metadata/model/application_model.h"
#include "runtime/module/constant_members.h"
#include "runtime/module/type_descriptors.h"
#include "runtime/module/value_type_assignment.h"
#include "runtime/periodic/periodic_internal.h"

namespace pelmora77::periodic {

OperationResult write_periodic_value(const ObjectState& object, const Writer& writer) {
  if (!object.target_name || !object.pending_value || !object.pending_date)
    return {false, "periodic-write-incomplete"};
  if (!writer) return {false, "periodic-writer-unavailable"};
  WriteRequest request;
  request.target_name = *object.target_name;
  request.owner = object.owner;
  request.date = *object.pending_date;
  request.value = *object.pending_value;
  request.assigned_type = object.assigned_type;
  request.length = object.length;
  request.precision = object.precision;
  return writer(request);
}

OperationResult delete_periodic_value(const ObjectState& object, const Writer& writer) {
  if (!object.target_name || !object.pending_date) return {false, "periodic-delete-incomplete"};
  if (!writer) return {false, "periodic-writer-unavailable"};
  WriteRequest request;
  request.target_name = *object.target_name;
  request.owner = object.owner;
  request.date = *object.pending_date;
  request.value = value::make_undefined_v7_value();
  request.delete_setting = true;
  request.assigned_type = object.assigned_type;
  request.length = object.length;
  request.precision = object.precision;
  return writer(request);
}

namespace detail {

namespace {

using module::make_error_response;
using module::make_value_response;
using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

// An attribute whose type is left to run time.
bool attribute_is_untyped(const application::MetadataParameter& attribute) {
  if (!attribute.reference_kind.empty() || !attribute.reference_target.empty()) return false;
  const std::u16string& type = attribute.type_code;
  return type.empty() || type == u"U" || type == u"Undefined" || type == u"Неопределенный";
}

}  // namespace

RuntimeResponse assign_value(ObjectState& object, const RuntimeRequest& request) {
  if (request.arguments.size() != 1)
    return make_error_response("periodic-member-write-arity-mismatch");
  value::V7Value converted;
  if (!value::restore_v7_value(request.arguments[0], &converted))
    return make_error_response("periodic-member-value-invalid");
  if (!object.target_name) return make_error_response("periodic-target-required");
  object.pending_value = std::move(converted);
  return make_value_response(request.arguments[0]);
}

RuntimeResponse assign_date(ObjectState& object, const RuntimeRequest& request) {
  if (request.arguments.size() != 1)
    return make_error_response("periodic-member-write-arity-mismatch");
  value::V7Value converted;
  if (!value::restore_v7_value(request.arguments[0], &converted))
    return make_error_response("periodic-member-value-invalid");
  value::V7Date date;
  if (converted.has_reference || !value::read_date_value(converted, date))
    return make_error_response("periodic-date-invalid");
  if (!object.target_name) return make_error_response("periodic-target-required");
  if (!value::is_valid_date(date)) return make_error_response("periodic-date-invalid");
  object.pending_date = date;
  return make_value_response(request.arguments[0]);
}

RuntimeResponse set_type(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (request.arguments.empty() || request.arguments.size() > 3 || !object->target_name)
    return make_error_response("periodic-set-type-arity-mismatch");
  const std::optional<std::u16string> name = module::type_name_argument(request.arguments[0]);
  const std::optional<value::V7Value> descriptor =
      name ? module::resolve_type_descriptor(state.universe, *name) : std::nullopt;
  if (!descriptor) return make_error_response("set-type-descriptor-unresolved");
  int32_t length = 0;
  int32_t precision = 0;
  if (!module::read_optional_size_argument(request, 1, length) ||
      !module::read_optional_size_argument(request, 2, precision))
    return make_error_response("set-type-size-invalid");
  if (!object->owner) {
    if (!state.constants) return make_error_response("constant-unknown");
    const module::SetValueTypeResult set = module::set_value_type(
        state.constants->types, *object->target_name, *descriptor, length, precision);
    if (!set.ok) return make_error_response(set.code);
  } else {
    const application::MetadataObject* catalog =
        state.universe ? find_owner_catalog(*state.universe, *object->owner) : nullptr;
    const application::MetadataParameter* attribute =
        catalog ? find_periodic_attribute(*catalog, *object->target_name) : nullptr;
    if (!attribute) return make_error_response("periodic-target-unresolved");
    if (!attribute_is_untyped(*attribute))
      return make_error_response("set-type-target-not-dynamic");
    module::TypeBuildOptions options;
    options.catalog_only = true;
    module::AttributeTypeDescription built;
    if (!module::build_attribute_type({}, *descriptor, length, precision, options, built))
      return make_error_response("set-type-descriptor-unsupported");
  }
  object->assigned_type = *descriptor;
  object->length = length;
  object->precision = precision;
  return make_value_response(RuntimeValue());
}

RuntimeResponse write_member(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (!request.arguments.empty()) return make_error_response("periodic-write-arity-mismatch");
  return integer_response(write_periodic_value(*object, state.writer).ok ? 1 : 0);
}

RuntimeResponse delete_member(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (!request.arguments.empty()) return make_error_response("periodic-delete-arity-mismatch");
  return integer_response(delete_periodic_value(*object, state.writer).ok ? 1 : 0);
}

}  // namespace detail

}  // namespace pelmora77::periodic
