// Retaining and restoring applied values in the run time.
#include "core/value/bridge/value_bridge.h"

#include "core/profiling/phase_scope.h"
#include "core/value/applied/value_handle_text.h"
#include "core/value/applied/value_utf8.h"
#include "core/value/bridge/value_projection.h"
#include "core/value/numbers/integer_text.h"

namespace pelmora77::value {

namespace {

void set_error(std::string* error, const char* code) {
  if (error) *error = code;
}

// Checks that `payload` projects exactly onto `value`; the projection's code on failure.
bool payload_matches(const V7Value& payload, const module::RuntimeValue& value,
                     std::string* error) {
  bool matched = false;
  if (!verify_v7_projection(payload, ProjectionCheck{matched, value, payload.kind}, error)) {
    return false;
  }
  if (!matched) {
    set_error(error, "runtime-value-projection-mismatch");
    return false;
  }
  return true;
}

bool decode_text_into(std::string_view text, std::u16string& field, std::string* error) {
  if (utf8_to_wide(text, field)) return true;
  set_error(error, "runtime-value-utf8-invalid");
  return false;
}

// Builds the V7Value that a payload-free run-time value of kind 1 to 4 stands for.
bool build_from_scalar(const module::RuntimeValue& r, V7Value& built, std::string* error) {
  switch (r.kind()) {
    case module::runtime_kind::integer:
      if (r.value_kind() != kind::number) break;
      built.number.clear();
      for (char c : format_int64(r.integer())) built.number.push_back(static_cast<char16_t>(c));
      return true;
    case module::runtime_kind::boolean:
      if (r.value_kind() != kind::boolean) break;
      built.boolean = r.boolean();
      return true;
    case module::runtime_kind::text:
      if (r.value_kind() == kind::number) return decode_text_into(r.text(), built.number, error);
      if (r.value_kind() == kind::date) return decode_text_into(r.text(), built.date, error);
      if (r.value_kind() == kind::scalar || r.value_kind() == kind::string ||
          r.value_kind() == kind::text) {
        return decode_text_into(r.text(), built.text, error);
      }
      break;
    case module::runtime_kind::object:
      if (object_kind_type_name(r.value_kind()) == nullptr || r.text().empty()) break;
      return decode_text_into(r.text(), built.object_identity, error);
    default:
      break;
  }
  set_error(error, "runtime-value-typed-payload-missing");
  return false;
}

bool restore_without_payload(const module::RuntimeValue& r, V7Value& out, std::string* error) {
  V7Value built;
  built.kind = r.value_kind();
  if (r.kind() == module::runtime_kind::none) {
    if (r.value_kind() != kind::undefined && r.value_kind() != kind::empty) {
      set_error(error, "runtime-value-typed-payload-missing");
      return false;
    }
    out = std::move(built);
    if (error) error->clear();
    return true;
  }
  if (!build_from_scalar(r, built, error)) return false;
  if (!payload_matches(built, r, error)) return false;
  out = std::move(built);
  if (error) error->clear();
  return true;
}

}  // namespace

bool retain_v7_value(const V7Value& value, module::RuntimeValue* out, std::string* error) {
  if (out == nullptr) {
    set_error(error, "runtime-value-target-null");
    return false;
  }
  module::RuntimeValue scalar;
  if (!project_v7_value(value, ProjectionTarget{value, scalar}, error)) return false;
  {
    profiling::PhaseScope phase("value.bridge.retain");
    scalar.set_typed(make_shared_v7_value(value));
  }
  *out = std::move(scalar);
  if (error) error->clear();
  return true;
}

bool restore_v7_value(const module::RuntimeValue& value, V7Value* out, std::string* error) {
  profiling::PhaseScope phase("value.bridge.restore");
  if (out == nullptr) {
    set_error(error, "v7-value-target-null");
    return false;
  }
  if (!value.typed()) return restore_without_payload(value, *out, error);
  phase.switch_phase("value.bridge.expected");
  if (!payload_matches(*value.typed(), value, error)) return false;
  phase.switch_phase("value.bridge.copy");
  *out = *value.typed();
  if (error) error->clear();
  return true;
}

const V7Value* restore_typed_v7_value(const module::RuntimeValue& value, V7Value& scratch,
                                      std::string* error) {
  if (!value.typed()) return restore_v7_value(value, &scratch, error) ? &scratch : nullptr;
  if (!payload_matches(*value.typed(), value, error)) return nullptr;
  if (error) error->clear();
  return value.typed().get();
}

}  // namespace pelmora77::value
