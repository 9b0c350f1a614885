// Module context: assembly, module variables, snapshot scopes and the tracking of session
// objects held by variables.
#include "runtime/module/module_context.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "core/text/text.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_responses.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/collections/value_list_runtime.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/module/constant_members.h"
#include "runtime/module/module_writes.h"
#include "runtime/module/thread_markers.h"
#include "runtime/periodic/periodic_writer.h"
#include "runtime/system/core_catalogue.h"
#include "runtime/system/message_output.h"

namespace pelmora77::module {

namespace {

constexpr char kUnitSeparator = '\x1f';
constexpr char kRecordSeparator = '\x1e';

// One process-wide counter per handle kind; every context takes the next number of each.
enum HandleCounter {
  constant_counter,
  catalog_counter,
  document_counter,
  enumeration_counter,
  metadata_counter,
  module_counter,
  counter_count
};

uint64_t next_number(HandleCounter counter) {
  static std::atomic<uint64_t> counters[counter_count] = {1, 1, 1, 1, 1, 1};
  return counters[counter].fetch_add(1, std::memory_order_relaxed);
}

std::string folded_context_name(std::string_view name) { return text::utf8_copy_or_empty(name); }

}  // namespace

std::optional<std::string> tracked_object_key(const RuntimeValue& value) {
  if (value.kind() != runtime_kind::object || value.text().empty()) return std::nullopt;
  std::string prefix;
  if (value.context() == "БухгалтерскиеИтоги")
    prefix = "accounting-totals";
  else if (value.context() == "account_cursor")
    prefix = "account-cursor";
  else
    return std::nullopt;
  prefix.push_back(kUnitSeparator);
  prefix.append(value.text());
  return prefix;
}

std::string tracked_object_handle(std::string_view key) {
  const size_t separator = key.find(kUnitSeparator);
  return separator == std::string_view::npos ? std::string()
                                             : std::string(key.substr(separator + 1));
}

ModuleContext::ModuleContext(ModuleContextSetup setup)
    : model_(std::move(setup.model)),
      universe_(setup.universe),
      scope_key_(std::move(setup.scope_key)),
      base_directory_(std::move(setup.base_directory)),
      session_state_(setup.session_state ? std::move(setup.session_state)
                                         : std::make_shared<RuntimeSessionState>()),
      variable_map_(setup.variable_map ? setup.variable_map : &own_variables_),
      subject_(std::move(setup.subject)),
      callbacks_(std::move(setup.callbacks)),
      table_input_session_(std::move(setup.table_input_session)),
      bound_table_objects_(std::move(setup.bound_table_objects)) {
  constant_handle_prefix_ =
      scope_key_ + "/constant/" + std::to_string(next_number(constant_counter));
  catalog_handle_prefix_ = scope_key_ + "/catalog/" + std::to_string(next_number(catalog_counter));
  document_handle_prefix_ =
      scope_key_ + "/document/" + std::to_string(next_number(document_counter));
  enumeration_handle_prefix_ =
      scope_key_ + "/enumeration/" + std::to_string(next_number(enumeration_counter));
  metadata_handle_prefix_ =
      scope_key_ + "/metadata/" + std::to_string(next_number(metadata_counter));
  module_identity_ = scope_key_ + "/module/" + std::to_string(next_number(module_counter));
  register_members(std::move(setup.environment), std::move(setup.services));
  global_.seal();
  for (const auto& [name, value] : *variable_map_) track_variable_object(name, value);
}

ModuleContext::~ModuleContext() {
  std::set<std::string> candidates;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    for (const auto& [name, key] : tracked_variables_) {
      const auto owners = session_state_->object_owners.find(key);
      if (owners != session_state_->object_owners.end()) {
        owners->second.erase(owner_tag(name));
        if (owners->second.empty()) session_state_->object_owners.erase(owners);
      }
      candidates.insert(key);
    }
    tracked_variables_.clear();
  }
  release_unreferenced_objects(std::move(candidates));
}

void ModuleContext::register_members(RuntimeEnvironment environment,
                                     RuntimeLanguageServices services) {
  environment.session_state = session_state_;
  if (environment.database_directory.empty()) environment.database_directory = base_directory_;
  if (!services.message_window)
    services.message_window = MessageOutput::service(session_state_->message_output);
  // Without a host's own, ПолучитьПустоеЗначение takes its type from the argument and makes the
  // type's empty value here.
  if (!services.empty_value_type_resolver || !services.empty_value_factory) {
    services.empty_value_type_resolver = [](const RuntimeRequest& request) {
      return make_value_response(request.arguments.empty() ? RuntimeValue() : request.arguments[0]);
    };
    services.empty_value_factory = [this](const RuntimeRequest& request) {
      if (request.arguments.empty() ||
          (request.arguments[0].kind() == runtime_kind::none && !request.arguments[0].typed()))
        return make_value_response(RuntimeValue());
      const std::optional<value::V7Value> empty = default_value_for_type(request.arguments[0]);
      RuntimeValue value;
      if (!empty || !value::retain_v7_value(*empty, &value))
        return make_error_response("empty-value-type-unresolved");
      return make_value_response(std::move(value));
    };
  }
  register_value_collections(environment, services);
  register_constant_members();
  // A refused core name is only missing from the context; the assembly goes on.
  register_core_language_methods(global_, std::move(environment), std::move(services));
  // The periodic object reads through the constants context and writes through this context.
  if (!periodic::register_periodic_runtime_object(
          global_, periodic_constant_state_.get(), universe_,
          periodic::make_periodic_writer(universe_, write_target())))
    throw std::runtime_error("periodic-runtime-registration-failed");
  RuntimeMethodRegistry& registry = global_.registry();
  // The form extension: one object per session, whatever context asks for it.
  RuntimeMethodRegistry::MethodEntry form_extension;
  form_extension.kind = request_kind::create_object;
  form_extension.owner = "РасширениеФормы";
  form_extension.member = "create_object";
  form_extension.min_arguments = 0;
  form_extension.max_arguments = 0;
  form_extension.changes_state = true;
  form_extension.handler = [](const RuntimeRequest&) {
    return make_value_response(
        RuntimeValue::from_text_with_context("form.extension", "form-extension/session"));
  };
  registry.add_method(std::move(form_extension));
  // Перечисление.Вид.Значение: the global name answers the enumeration's manager object, whose
  // members are the enumeration's values.
  RuntimeMethodRegistry::MethodEntry enumerations;
  enumerations.kind = request_kind::global_name;
  enumerations.owner = "Перечисление";
  enumerations.member = "*";
  enumerations.max_arguments = 0;
  enumerations.handler = [this](const RuntimeRequest& request) {
    if (!universe_) return make_error_response("enumeration-metadata-unavailable");
    const application::EnumerationDefinition* found =
        universe_->find_enumeration(utf8_to_utf16(request.member));
    if (!found) return make_error_response("enumeration-unknown");
    return make_value_response(
        RuntimeValue::from_text_with_context("enumeration.manager", utf16_to_utf8(found->name)));
  };
  registry.add_method(std::move(enumerations));
  registry.declare_member({request_kind::global_name, "Enum", "*", "Перечисление", "*"});
  RuntimeMethodRegistry::MethodEntry enumeration_values;
  enumeration_values.kind = request_kind::object_member;
  enumeration_values.owner = "enumeration.manager";
  enumeration_values.member = "*";
  enumeration_values.max_arguments = 0;
  enumeration_values.handler = [this](const RuntimeRequest& request) {
    RuntimeValue value;
    std::string error;
    if (resolve_enumeration_value(request.owner, request.member, value, error) != 1)
      return make_error_response(error);
    return make_value_response(std::move(value));
  };
  registry.add_method(std::move(enumeration_values));
  // Neither table documents nor queries are offered by the context yet; their creation is
  // refused with a code that says so.
  register_unavailable_object_kinds(registry, false, false);
  // The module's subject is its global constant "Контекст"; a context that belongs to no
  // catalog element or document stands for its form.
  const bool reference_subject = subject_.kind() == runtime_kind::object &&
                                 (subject_.value_kind() == 8 || subject_.value_kind() == 10);
  if (!reference_subject)
    subject_ = RuntimeValue::from_text_with_context("form.context", scope_key_);
  subject_.set_language_type("ГрупповойКонтекст");
  global_.add_constant("Контекст", subject_);
}

void ModuleContext::register_constant_members() {
  ConstantMembersSetup constants;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    constants.source = session_state_->constants_source;
  }
  constants.universe = universe_;
  constants.handle = constant_handle_prefix_;
  // Assignments to constants go to the base's constants table, in the session's name.
  if (!base_directory_.empty()) {
    constants.writer = [target = write_target()](const application::ConstantDefinition& constant,
                                                 const value::V7Value& value,
                                                 const std::optional<value::V7Date>& date) {
      const ModuleWriteResult written = write_module_constant(target, constant, value, date);
      if (!written.ok) return make_error_response(written.code);
      return make_value_response(RuntimeValue());
    };
  }
  // The session's working date, for the periodic constants' "Получить" without a date.
  constants.working_date = [session = std::weak_ptr<RuntimeSessionState>(
                                session_state_)]() -> std::optional<std::string> {
    const std::shared_ptr<RuntimeSessionState> state = session.lock();
    if (!state) return std::nullopt;
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    const value::V7Date empty;
    if (value::compare_dates(state->session_date, empty) == 0) return std::nullopt;
    return value::format_date_time(state->session_date);
  };
  // A refused name is only missing from the context; the assembly goes on.
  periodic_constant_state_ = register_constant_members_of_context(global_, std::move(constants));
}

ModuleWriteTarget ModuleContext::write_target() const {
  ModuleWriteTarget target;
  target.session = session_state_;
  target.base_directory = utf8_to_utf16(base_directory_);
  target.scope = scope_key_;
  return target;
}

void ModuleContext::call_registered(RuntimeResponse& response,
                                    const RegisteredCallDescriptor& descriptor,
                                    const RuntimeRequest& request) {
  response = RuntimeResponse();
  if (descriptor.second_mode != request_kind::global_name) return;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    if (session_state_->exported_procedures.count(folded_context_name(request.name))) return;
  }
  response = global_.call_registered(descriptor, request);
  if (response.handled && !response.ok && is_capability_error_code(response.code))
    report_runtime_error(response.code, request.name + "." + request.member);
}

std::string ModuleContext::owner_tag(std::string_view name) const {
  std::string tag = module_identity_;
  tag.push_back(kUnitSeparator);
  tag.append(name);
  return tag;
}

RuntimeValue* ModuleContext::find_module_variable(std::string_view name) {
  VariableMap& map = snapshot_ ? *snapshot_ : *variable_map_;
  const auto found = map.find(folded_context_name(name));
  return found == map.end() ? nullptr : &found->second;
}

void ModuleContext::store_module_variable(std::string_view name, RuntimeValue value) {
  const std::string key = folded_context_name(name);
  if (snapshot_) {
    store_snapshot_value(key, std::move(value));
    return;
  }
  track_variable_object(key, value);
  (*variable_map_)[key] = std::move(value);
}

void ModuleContext::store_snapshot_value(std::string_view name, RuntimeValue value) {
  const std::string key = folded_context_name(name);
  if (!snapshot_ || key.empty()) return;
  if (std::optional<std::string> object = tracked_object_key(value))
    snapshot_object_keys_.insert(std::move(*object));
  (*snapshot_)[key] = std::move(value);
}

void ModuleContext::retrack_locked(const std::string& name, const std::optional<std::string>& key,
                                   std::set<std::string>& candidates) {
  const std::string tag = owner_tag(name);
  const auto tracked = tracked_variables_.find(name);
  if (tracked != tracked_variables_.end()) {
    if (key && *key == tracked->second) return;
    candidates.insert(tracked->second);
    const auto owners = session_state_->object_owners.find(tracked->second);
    if (owners != session_state_->object_owners.end()) {
      owners->second.erase(tag);
      if (owners->second.empty()) session_state_->object_owners.erase(owners);
    }
    tracked_variables_.erase(tracked);
  }
  if (!key) return;
  session_state_->object_owners[*key].insert(tag);
  tracked_variables_[name] = *key;
}

void ModuleContext::untrack_locked(const std::string& name, std::set<std::string>& candidates) {
  retrack_locked(name, std::nullopt, candidates);
}

void ModuleContext::track_variable_object(std::string_view name, const RuntimeValue& value) {
  const std::string key = folded_context_name(name);
  if (key.empty()) return;
  const std::optional<std::string> object = tracked_object_key(value);
  std::set<std::string> candidates;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    retrack_locked(key, object, candidates);
  }
  release_unreferenced_objects(std::move(candidates));
}

void ModuleContext::release_unreferenced_objects(std::set<std::string> candidates) {
  if (candidates.empty()) return;
  std::shared_ptr<ISessionObjectStorage> totals;
  std::shared_ptr<ISessionObjectStorage> cursors;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    std::set<std::string> global_keys;
    for (const auto& [name, value] : session_state_->global_variables) {
      if (std::optional<std::string> key = tracked_object_key(value)) global_keys.insert(*key);
    }
    for (auto candidate = candidates.begin(); candidate != candidates.end();) {
      if (session_state_->object_owners.count(*candidate) || global_keys.count(*candidate))
        candidate = candidates.erase(candidate);
      else
        ++candidate;
    }
    totals = session_state_->accounting_totals_storage;
    cursors = session_state_->account_cursor_storage;
  }
  for (const std::string& key : candidates) {
    const std::string handle = tracked_object_handle(key);
    if (key.rfind(std::string("accounting-totals") + kUnitSeparator, 0) == 0) {
      if (totals) totals->release(handle);
    } else if (key.rfind(std::string("account-cursor") + kUnitSeparator, 0) == 0) {
      if (cursors) cursors->release(handle);
    }
  }
}

void ModuleContext::replace_module_variables(VariableMap values) {
  std::set<std::string> candidates;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    for (const auto& [name, value] : values) {
      if (!name.empty()) retrack_locked(name, tracked_object_key(value), candidates);
    }
    std::vector<std::string> gone;
    for (const auto& [name, key] : tracked_variables_) {
      if (!values.count(name) && name.find(kRecordSeparator) == std::string::npos)
        gone.push_back(name);
    }
    for (const std::string& name : gone) untrack_locked(name, candidates);
    variable_map_->swap(values);
  }
  release_unreferenced_objects(std::move(candidates));
}

void ModuleContext::assign_named_values(
    std::string_view scope, const std::vector<std::pair<std::string, RuntimeValue>>& values) {
  if (snapshot_) {
    for (const auto& [name, value] : values) store_snapshot_value(name, value);
    return;
  }
  VariableMap copy = *variable_map_;
  for (const auto& [name, value] : values) {
    const std::string key = folded_context_name(name);
    if (!key.empty()) copy[key] = value;
  }
  replace_module_variables(std::move(copy));
  const std::string folded_scope = folded_context_name(scope);
  if (folded_scope.empty()) return;
  std::string composite_prefix = folded_scope;
  composite_prefix.push_back(kRecordSeparator);
  std::set<std::string> candidates;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    std::set<std::string> fresh;
    for (const auto& [name, value] : values) {
      const std::string composite = composite_prefix + folded_context_name(name);
      fresh.insert(composite);
      retrack_locked(composite, tracked_object_key(value), candidates);
    }
    std::vector<std::string> gone;
    for (const auto& [name, key] : tracked_variables_) {
      if (name.rfind(composite_prefix, 0) == 0 && !fresh.count(name)) gone.push_back(name);
    }
    for (const std::string& name : gone) untrack_locked(name, candidates);
  }
  release_unreferenced_objects(std::move(candidates));
}

bool ModuleContext::assign_variable(std::string_view name, const RuntimeValue& value) {
  store_module_variable(name, RuntimeValue(value));
  return true;
}

void ModuleContext::declare_module_variable(std::string_view name) {
  if (name.empty() || !text::is_valid_utf8(name)) return;
  const std::string key = folded_context_name(name);
  declared_variable_names_.insert(key);
  VariableMap& map = snapshot_ ? *snapshot_ : *variable_map_;
  map.emplace(key, RuntimeValue());
}

bool ModuleContext::can_assign(std::string_view name) {
  if (find_module_variable(name)) return true;
  if (const RuntimeMethodRegistry::MethodEntry* entry =
          global_.registry().find_member(request_kind::global_name, name, "__set")) {
    if (entry->group == "table.area.input.v1") return true;
  }
  const std::string key = folded_context_name(name);
  std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
  if (!session_state_->global_variables.count(key)) return false;
  if (exported_method_session() == session_state_.get())
    return session_state_->global_assignable_names.count(key) != 0;
  return true;
}

bool ModuleContext::enter_snapshot_scope() {
  if (exported_method_session() == session_state_.get()) return false;
  if (snapshot_depth_++ == 0) {
    snapshot_ = *variable_map_;
    snapshot_object_keys_.clear();
  }
  return true;
}

void ModuleContext::leave_snapshot_scope(bool apply) {
  if (snapshot_depth_ == 0) return;
  if (--snapshot_depth_ != 0) return;
  VariableMap taken = std::move(*snapshot_);
  snapshot_.reset();
  std::set<std::string> keys = std::move(snapshot_object_keys_);
  snapshot_object_keys_.clear();
  if (apply) replace_module_variables(std::move(taken));
  release_unreferenced_objects(std::move(keys));
}

void ModuleContext::report_runtime_error(std::string_view code, std::string_view where) {
  if (!is_capability_error_code(code)) return;
  try {
    record_capability_gap(*session_state_, folded_context_name(where), code);
  } catch (...) {
    // A failed record must not turn a reported failure into another one.
  }
}

RuntimeResponse ModuleContext::read_form_attribute(std::string_view) { return RuntimeResponse(); }

RuntimeResponse ModuleContext::call_form_member(const RuntimeRequest&) { return RuntimeResponse(); }

}  // namespace pelmora77::module
