// The constants of the configuration as members of the global object "Константа".
#include "runtime/module/constant_members.h"

#include <utility>
#include <vector>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_responses.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constant_value_source.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/type_descriptors.h"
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

bool served_receiver(const std::string& receiver, const RuntimeRequest& request) {
  if (request.kind == request_kind::object_member) return request.owner == receiver;
  return request.kind == request_kind::global_name && request.owner.empty();
}

bool served_receiver(const ConstantBinding& binding, const RuntimeRequest& request) {
  return served_receiver(binding.receiver, request);
}

RuntimeResponse write_through(const ConstantWriter& writer,
                              const application::ConstantDefinition& definition,
                              const value::V7Value& value,
                              const std::optional<value::V7Date>& date) {
  if (!writer) return make_error_response("constant-writer-unavailable");
  RuntimeResponse written = writer(definition, value, date);
  if (!written.handled) return make_error_response("constant-writer-unhandled");
  return written;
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
    return write_through(binding.writer, *binding.definition, converted, std::nullopt);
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

// The binding a constant's member would have, made from the shared state.
ConstantBinding binding_of(const PeriodicConstantContextState& state,
                           const application::ConstantDefinition& definition) {
  ConstantBinding binding;
  binding.source = state.source;
  binding.universe = state.universe;
  binding.definition = &definition;
  binding.name = definition.name;
  binding.receiver = state.receiver;
  binding.periodic = definition.periodic;
  binding.periodic_handle = state.receiver + ":periodic-constant:" + utf16_to_utf8(definition.name);
  binding.writer = state.writer;
  return binding;
}

// "Установить"(date, value): the periodic constant's value from the date.
RuntimeResponse periodic_set_value(const PeriodicConstantContextState& state,
                                   const RuntimeRequest& request) {
  const auto bound = state.bindings.find(request.owner);
  if (request.kind != request_kind::object_member || bound == state.bindings.end())
    return make_scope_mismatch_response();
  if (request.arguments.size() != 2) return make_error_response("constant-write-value-required");
  value::V7Value date_value;
  value::V7Date date;
  if (!value::restore_v7_value(request.arguments[0], &date_value) ||
      date_value.kind != value::kind::date || !value::read_date_value(date_value, date))
    return make_error_response(kEffectiveDateInvalid);
  const application::ConstantDefinition* definition =
      state.universe ? state.universe->find_constant(bound->second) : nullptr;
  if (!definition) return make_error_response("constant-unknown");
  value::V7Value converted;
  std::string error;
  if (!value::restore_v7_value(request.arguments[1], &converted, &error))
    return make_error_response(error.empty() ? "constant-write-value-invalid" : error);
  return write_through(state.writer, *definition, converted, date);
}

// A member that names no constant of the configuration, and "ПолучитьАтрибут"(name): the
// constant found by its name is served as its own member would be.
RuntimeResponse constant_by_name(const PeriodicConstantContextState& state,
                                 const RuntimeRequest& request, std::u16string_view name,
                                 bool by_attribute) {
  if (!served_receiver(state.receiver, request)) return make_scope_mismatch_response();
  const application::ConstantDefinition* definition =
      state.universe ? state.universe->find_constant(name) : nullptr;
  if (!definition) return make_error_response("constant-unknown");
  const ConstantBinding binding = binding_of(state, *definition);
  if (!by_attribute) return constant_member(binding, request);
  RuntimeRequest read = request;
  read.arguments.clear();
  read.assigns = false;
  return constant_member(binding, read);
}

RuntimeResponse get_attribute(const PeriodicConstantContextState& state,
                              const RuntimeRequest& request) {
  if (!served_receiver(state.receiver, request)) return make_scope_mismatch_response();
  const std::optional<std::u16string> name =
      request.arguments.size() == 1 ? type_name_argument(request.arguments[0]) : std::nullopt;
  if (!name || name->empty()) return make_error_response("constant-name-required");
  return constant_by_name(state, request, *name, true);
}

// "НазначитьТип"(constant, type, length, precision).
RuntimeResponse set_constant_type(PeriodicConstantContextState& state,
                                  const RuntimeRequest& request) {
  if (!served_receiver(state.receiver, request)) return make_scope_mismatch_response();
  const std::optional<std::u16string> name =
      request.arguments.empty() ? std::nullopt : type_name_argument(request.arguments[0]);
  if (!name) return make_error_response("set-type-target-invalid");
  const std::optional<std::u16string> type_name =
      request.arguments.size() < 2 ? std::nullopt : type_name_argument(request.arguments[1]);
  const std::optional<value::V7Value> descriptor =
      type_name ? resolve_type_descriptor(state.universe, *type_name) : std::nullopt;
  if (!descriptor) return make_error_response("set-type-descriptor-unresolved");
  int32_t length = 0;
  int32_t precision = 0;
  if (!read_optional_size_argument(request, 2, length) ||
      !read_optional_size_argument(request, 3, precision))
    return make_error_response("set-type-size-invalid");
  const SetValueTypeResult set = set_value_type(state.types, *name, *descriptor, length, precision);
  if (!set.ok) return make_error_response(set.code);
  return make_value_response(RuntimeValue());
}

// A constant declared without a type may be given one at run time.
bool declared_untyped(const application::ConstantDefinition& constant) {
  if (!constant.reference_kind.empty() || !constant.reference_target.empty()) return false;
  const std::u16string& type = constant.type_code;
  return type.empty() || type == u"U" || type == u"Undefined" || type == u"Неопределенный";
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

ValueDefinitionStore constant_type_store(const metadata::MetadataUniverse& universe) {
  ValueDefinitionStore types;
  for (const application::ConstantDefinition* definition : universe.constants()) {
    if (!definition || definition->name.empty()) continue;
    ValueDefinitionStore::Definition stored;
    stored.name = definition->name;
    stored.type.key = definition->id;
    stored.type.name = definition->name;
    stored.type.type_name = definition->type_code;
    stored.type.type_text = definition->reference_target;
    stored.type.length = definition->length;
    stored.type.precision = definition->precision;
    types.definitions.push_back(std::move(stored));
    types.dynamic_definitions[definition->name] = declared_untyped(*definition);
  }
  return types;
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
  state->receiver = setup.handle;
  state->writer = setup.writer;
  state->types = constant_type_store(*setup.universe);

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

  const auto add = [&](int32_t kind, const char* owner, const char* member, uint32_t least,
                       uint32_t most, bool changes, RuntimeMethodRegistry::Handler handler) {
    RuntimeMethodRegistry::MethodEntry entry = member_entry(kind, owner, member, most);
    entry.min_arguments = least;
    entry.changes_state = changes;
    entry.handler = std::move(handler);
    registered = registry.add_method(std::move(entry)) && registered;
  };
  // The members of the object and of the names written before them.
  const std::vector<std::pair<int32_t, const char*>> owners = {
      {request_kind::object_member, kConstantObject},
      {request_kind::global_name, "Константа"},
      {request_kind::global_name, "Const"}};
  for (const auto& [kind, owner] : owners) {
    for (const char* member : {"НазначитьТип", "SetType"}) {
      add(kind, owner, member, 2, 4, true,
          [state](const RuntimeRequest& request) { return set_constant_type(*state, request); });
    }
    for (const char* member : {"ПолучитьАтрибут", "GetAttrib", "GetAttribute"}) {
      add(kind, owner, member, 1, 1, false,
          [state](const RuntimeRequest& request) { return get_attribute(*state, request); });
    }
    add(kind, owner, "*", 0, 1, false, [state](const RuntimeRequest& request) {
      return constant_by_name(*state, request, utf8_to_utf16(request.member), false);
    });
  }
  for (const char* member : {"Установить", "SetValue"}) {
    add(request_kind::object_member, kPeriodicObject, member, 2, 2, true,
        [state](const RuntimeRequest& request) { return periodic_set_value(*state, request); });
  }
  return finish(state);
}

}  // namespace pelmora77::module
