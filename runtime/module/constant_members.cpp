// The constants of the configuration as members of the global object "Константа".
#include "runtime/module/constant_members.h"

#include <utility>
#include <vector>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_responses.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constant_value_source.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::module {

namespace {

constexpr const char* kConstantGroup = "constant.read.v1";
constexpr const char* kConstantObject = "constant";
constexpr const char* kPeriodicObject = "periodic_constant";
constexpr const char* kEffectiveDateInvalid = "constant-effective-date-invalid";

// One constant of the configuration, as its member serves it.
struct ConstantBinding {
  std::shared_ptr<constant::IConstantValueSource> source;
  const metadata::MetadataUniverse* universe = nullptr;
  const application::ConstantDefinition* definition = nullptr;
  std::u16string name;
  std::string receiver;  // the handle text of the "Константа" object
  bool periodic = false;
  std::string periodic_handle;
  ConstantWriter writer;
};

// "YYYY-MM-DD" of a date text in the storage or the value form; the text itself when it is
// neither, so that the reader answers for it.
std::u16string effective_date_text(const std::u16string& text) {
  const std::string bytes = utf16_to_utf8(text);
  value::V7Date date;
  if (value::parse_date_time(bytes.data(), bytes.size(), date) ||
      value::parse_date_text(bytes.data(), bytes.size(), date, 1950)) {
    std::u16string iso = value::format_v7date_iso(date);
    if (!iso.empty()) return iso;
  }
  return text;
}

// The date an argument gives: a date value, or (when texts are allowed) a text.
std::optional<std::u16string> date_argument(const RuntimeValue& argument, bool texts) {
  value::V7Value converted;
  if (!value::restore_v7_value(argument, &converted)) return std::nullopt;
  std::u16string text;
  if (converted.kind == value::kind::date) {
    text = converted.date;
  } else if (texts &&
             (converted.kind == value::kind::scalar || converted.kind == value::kind::string ||
              converted.kind == value::kind::text)) {
    text = converted.text;
  }
  if (text.empty()) return std::nullopt;
  return effective_date_text(text);
}

RuntimeResponse read_as_runtime_value(const ConstantBinding& binding,
                                      const std::optional<std::u16string>& date) {
  if (!binding.source || !binding.universe) return make_error_response("constant-source-failure");
  ConstantValueRead read =
      read_periodic_value_at(*binding.source, *binding.universe, binding.name, date);
  if (!read.ok) return make_error_response(read.code);
  RuntimeValue value;
  if (!value::retain_v7_value(read.value, &value))
    return make_error_response("constant-runtime-value-invalid");
  return make_value_response(std::move(value));
}

bool served_receiver(const ConstantBinding& binding, const RuntimeRequest& request) {
  if (request.kind == request_kind::object_member) return request.owner == binding.receiver;
  return request.kind == request_kind::global_name && request.owner.empty();
}

RuntimeResponse constant_member(const ConstantBinding& binding, const RuntimeRequest& request) {
  if (!served_receiver(binding, request)) return make_scope_mismatch_response();
  if (request.assigns) {
    if (request.arguments.size() != 1) return make_error_response("constant-write-value-required");
    if (!binding.writer) return make_error_response("constant-writer-unavailable");
    value::V7Value converted;
    std::string error;
    if (!value::restore_v7_value(request.arguments[0], &converted, &error))
      return make_error_response(error.empty() ? "constant-write-value-invalid" : error);
    RuntimeResponse written = binding.writer(*binding.definition, converted);
    if (!written.handled) return make_error_response("constant-writer-unhandled");
    return written;
  }
  if (request.arguments.empty() && binding.periodic) {
    return make_value_response(
        RuntimeValue::from_text_with_context(kPeriodicObject, binding.periodic_handle));
  }
  std::optional<std::u16string> date;
  if (!request.arguments.empty()) {
    date = date_argument(request.arguments[0], true);
    if (!date) return make_error_response(kEffectiveDateInvalid);
  }
  return read_as_runtime_value(binding, date);
}

RuntimeResponse periodic_get_value(const PeriodicConstantContextState& state,
                                   const RuntimeRequest& request) {
  const auto bound = state.bindings.find(request.owner);
  if (request.kind != request_kind::object_member || bound == state.bindings.end())
    return make_scope_mismatch_response();
  if (request.arguments.size() > 1) return make_error_response(kEffectiveDateInvalid);
  std::optional<std::u16string> date;
  if (request.arguments.empty()) {
    std::optional<std::string> working;
    if (state.working_date) working = state.working_date();
    if (!working || working->empty())
      return make_error_response("constant-working-date-unavailable");
    date = effective_date_text(utf8_to_utf16(*working));
  } else {
    date = date_argument(request.arguments[0], false);
    if (!date) return make_error_response(kEffectiveDateInvalid);
  }
  ConstantBinding binding;
  binding.source = state.source;
  binding.universe = state.universe;
  binding.name = bound->second;
  return read_as_runtime_value(binding, date);
}

RuntimeMethodRegistry::MethodEntry member_entry(int32_t kind, std::string owner, std::string member,
                                                uint32_t most) {
  RuntimeMethodRegistry::MethodEntry entry;
  entry.kind = kind;
  entry.owner = std::move(owner);
  entry.member = std::move(member);
  entry.min_arguments = 0;
  entry.max_arguments = most;
  entry.group = kConstantGroup;
  return entry;
}

}  // namespace

ConstantValueRead read_periodic_value_at(constant::IConstantValueSource& source,
                                         const metadata::MetadataUniverse& universe,
                                         std::u16string_view name,
                                         const std::optional<std::u16string>& date) {
  ConstantValueRead read;
  const application::ConstantDefinition* definition = universe.find_constant(name);
  if (!definition) {
    read.code = "constant-unknown";
    return read;
  }
  if (definition->periodic && (!date || date->empty())) {
    read.code = "constant-periodic-date-required";
    return read;
  }
  constant::ConvertedConstantValue converted = constant::read_typed_constant(
      source, *definition, definition->periodic ? date : std::nullopt);
  if (!converted.ok) {
    read.code = utf16_to_utf8(converted.code);
    return read;
  }
  read.ok = true;
  read.code = "ok";
  read.value = std::move(converted.value);
  return read;
}

std::shared_ptr<PeriodicConstantContextState> register_constant_members_of_context(
    GlobalContext& global, ConstantMembersSetup setup, bool* all) {
  bool registered = true;
  const auto finish = [&](std::shared_ptr<PeriodicConstantContextState> state) {
    if (all) *all = registered;
    return state;
  };
  if (!setup.source || !setup.universe) return finish(nullptr);
  auto state = std::make_shared<PeriodicConstantContextState>();
  state->source = setup.source;
  state->universe = setup.universe;
  state->working_date = std::move(setup.working_date);

  registered = global.add_group(kConstantGroup);
  const RuntimeValue object = RuntimeValue::from_text_with_context(kConstantObject, setup.handle);
  registered = global.add_constant("Константа", object) && registered;
  registered = global.add_constant("Const", object) && registered;

  RuntimeMethodRegistry& registry = global.registry();
  for (const application::ConstantDefinition* definition : setup.universe->constants()) {
    if (!definition || definition->name.empty()) continue;
    auto binding = std::make_shared<ConstantBinding>();
    binding->source = setup.source;
    binding->universe = setup.universe;
    binding->definition = definition;
    binding->name = definition->name;
    binding->receiver = setup.handle;
    binding->periodic = definition->periodic;
    const std::string member = utf16_to_utf8(definition->name);
    binding->periodic_handle = setup.handle + ":periodic-constant:" + member;
    binding->writer = setup.writer;
    if (binding->periodic) state->bindings.emplace(binding->periodic_handle, definition->name);

    const auto handler = [binding](const RuntimeRequest& request) {
      return constant_member(*binding, request);
    };
    // Through the object ("Константа" read as a value) and through the name written before the
    // member, which the engines send without a receiver.
    RuntimeMethodRegistry::MethodEntry entry =
        member_entry(request_kind::object_member, kConstantObject, member, 1);
    entry.handler = handler;
    registered = registry.add_method(std::move(entry)) && registered;
    for (const char* root : {"Константа", "Const"}) {
      RuntimeMethodRegistry::MethodEntry by_name =
          member_entry(request_kind::global_name, root, member, 1);
      by_name.handler = handler;
      registered = registry.add_method(std::move(by_name)) && registered;
    }
  }

  RuntimeMethodRegistry::MethodEntry get_value =
      member_entry(request_kind::object_member, kPeriodicObject, "Получить", 1);
  get_value.handler = [state](const RuntimeRequest& request) {
    return periodic_get_value(*state, request);
  };
  registered = registry.add_method(std::move(get_value)) && registered;
  registered = registry.declare_member({request_kind::object_member, kPeriodicObject, "GetValue",
                                        kPeriodicObject, "Получить"}) &&
               registered;
  return finish(state);
}

}  // namespace pelmora77::module
