// Module context: the member dispatcher and the call slots that lead into it.
#include <utility>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/collections/value_list_runtime.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/collections/value_table_session_storage.h"
#include "runtime/module/document_auto_time.h"
#include "runtime/module/legacy_write_detection.h"
#include "runtime/module/module_context.h"
#include "runtime/module/thread_markers.h"

namespace pelmora77::module {

namespace {

std::string folded_name(std::string_view name) { return text::utf8_copy_or_empty(name); }

bool folded_equals(const std::string& folded, std::string_view literal) {
  return !folded.empty() && folded == folded_name(literal);
}

bool begins_with_folded(const std::string& folded, std::string_view prefix) {
  const std::string key = folded_name(prefix);
  return !key.empty() && folded.compare(0, key.size(), key) == 0;
}

constexpr std::string_view kOutdatedAutomation =
    "OLE Automation/COM устарел; перепишите бизнес-код на собственные современные методы "
    "Dovoruzudi; объект=";

}  // namespace

void ModuleContext::call(RuntimeResponse& response, const RuntimeRequest& request) {
  response = dispatch_member(request);
  if (response.handled && !response.ok)
    report_runtime_error(response.code, request.name + "." + request.member);
}

void ModuleContext::call_object_member(RuntimeResponse& response, const MemberCallView& view) {
  const RuntimeValue& receiver = view.receiver;
  if (receiver.kind() != runtime_kind::object || receiver.context().empty() ||
      view.member.empty()) {
    response = RuntimeResponse();
    return;
  }
  RuntimeRequest request;
  request.kind = request_kind::object_member;
  request.name = std::string(receiver.context());
  request.owner = std::string(receiver.text());
  request.member = std::string(view.member);
  request.arguments = view.arguments;
  request.argument_targets = view.argument_targets;
  request.nested = view.nested;
  request.assigns = view.assigns;
  request.receiver_name = std::string(view.receiver_name);
  call(response, request);
}

RuntimeResponse ModuleContext::dispatch_member(const RuntimeRequest& request) {
  // Stage 0: a card shown in view mode changes no legacy object.
  if (is_legacy_write_request(request)) return make_error_response("view-mode-write-forbidden");
  const std::string member = folded_name(request.member);
  std::string name = folded_name(request.name);

  // Stage 1: Name.Member where the name holds an object: the member goes to that object.
  RuntimeResponse through_receiver = read_object_member(*this, request);
  if (through_receiver.handled) return through_receiver;

  // Stage 2: objects of the legacy platform that the language no longer creates.
  if (request.kind == request_kind::create_object && looks_like_automation_progid(request.name) &&
      !is_allowed_automation_progid(request.name))
    return make_error_response(std::string(kOutdatedAutomation) + request.name);

  // Stage 3: the global module's "гл" procedures, the form, then the variables.
  if (request.kind == request_kind::global_name && !member.empty() && name == member &&
      begins_with_folded(name, "гл")) {
    RuntimeResponse exported = dispatch_exported_global_method(request);
    if (exported.handled) return exported;
  }
  if (std::optional<RuntimeResponse> form = dispatch_form_stage(request, member)) return *form;
  if (request.kind == request_kind::global_name) {
    const bool active = exported_method_session() == session_state_.get();
    if (active) {
      if (std::optional<RuntimeResponse> global = dispatch_session_variable(request, name, true))
        return *global;
    }
    if (member.empty()) {
      if (RuntimeValue* variable = find_module_variable(name))
        return make_value_response(*variable);
      RuntimeResponse attribute = read_form_attribute(request.name);
      if (attribute.handled) return attribute;
    } else if (member == "__set" && request.arguments.size() == 1 && find_module_variable(name)) {
      store_module_variable(name, request.arguments[0]);
      return make_value_response(request.arguments[0]);
    }
    if (member != "__set" && folded_equals(name, "БухИтоги")) {
      bool undefined = false;
      {
        std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
        const auto found = session_state_->global_variables.find(name);
        undefined = found != session_state_->global_variables.end() &&
                    found->second.kind() == runtime_kind::none && !found->second.typed();
      }
      if (undefined) {
        RuntimeRequest create;
        create.kind = request_kind::create_object;
        create.name = "БухгалтерскиеИтоги";
        RuntimeResponse created = global_.invoke(create);
        if (!created.handled) return make_error_response("accounting-totals-global-create-failed");
        if (!created.ok || created.value.kind() != runtime_kind::object) return created;
        std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
        RuntimeValue& slot = session_state_->global_variables[name];
        if (slot.kind() == runtime_kind::none && !slot.typed()) slot = created.value;
      }
    }
    if (std::optional<RuntimeResponse> global = dispatch_session_variable(request, name, active))
      return *global;
  }

  // Stage 5: exported methods of the global module.
  if (request.kind == request_kind::global_name) {
    RuntimeResponse exported = dispatch_exported_global_method(request);
    if (exported.handled) return exported;
    if (!member.empty() && name == member && folded_equals(member, "СоздатьКласс")) return exported;
  }

  // Stage 6: the method registry; a value table's column names, which the registry never
  // answers, go straight to the table.
  if (request.kind == request_kind::object_member && request.name == "value_table" &&
      !value_table_member_is_registered(request.member)) {
    RuntimeResponse column = value_tables_->dynamic_member(request);
    if (column.handled) return column;
  }
  RuntimeResponse registered = global_.invoke(request);
  if (registered.handled) {
    if (request.kind == request_kind::create_object && registered.ok &&
        registered.value.kind() == runtime_kind::object) {
      const std::string_view handle = registered.value.text();
      if (handle.rfind("accounting-totals/", 0) == 0)
        accounting_totals_by_name_[name] = std::string(handle);
      else if (registered.value.context().rfind("account_cursor", 0) == 0 && !handle.empty())
        account_cursors_by_name_[name] = std::string(handle);
    }
    return registered;
  }

  // Stage 7: the legacy object members, then the service object.
  return dispatch_fallback(request);
}

std::optional<RuntimeResponse> ModuleContext::dispatch_form_stage(const RuntimeRequest& request,
                                                                  const std::string& member) {
  if (request.kind != request_kind::object_member) return std::nullopt;
  // The module's own object: the form answers for it.
  if (subject_.kind() == runtime_kind::object && subject_.context() != "form.context" &&
      request.name == subject_.context() && request.owner == subject_.text()) {
    RuntimeRequest own = request;
    own.name = "form.context";
    own.owner = scope_key_;
    RuntimeResponse response;
    call(response, own);
    if (response.handled) return response;
  }
  if (request.name == "form.context") {
    if (request.owner != scope_key_) {
      if (!callbacks_.form_context) return make_scope_mismatch_response();
      return callbacks_.form_context(request);
    }
    if (request.arguments.empty() && (folded_equals(member, "Форма") || member == "form"))
      return make_value_response(RuntimeValue::from_text_with_context("form", scope_key_));
    RuntimeRequest form = request;
    form.kind = request_kind::global_name;
    form.name = request.member;
    form.member = request.assigns ? "__set" : "";
    form.owner.clear();
    return call_form_member(form);
  }
  if (request.name == "form" || request.name == "form.control") {
    const bool own = request.name == "form" ? request.owner == scope_key_
                                            : request.owner.rfind(scope_key_ + "/control/", 0) == 0;
    if (own) return std::nullopt;
    if (!callbacks_.form_context) return make_scope_mismatch_response();
    return callbacks_.form_context(request);
  }
  if (callbacks_.form_context &&
      ((request.name == "value_table" && !owns_value_collection(request)) ||
       (request.name == "value_list" && !owns_value_collection(request)))) {
    RuntimeResponse response = callbacks_.form_context(request);
    if (response.handled) return response;
  }
  return std::nullopt;
}

std::optional<RuntimeResponse> ModuleContext::dispatch_session_variable(
    const RuntimeRequest& request, const std::string& name, bool active_session) {
  const bool read = request.member.empty();
  const bool write = request.member == "__set" && request.arguments.size() == 1;
  if (!read && !write) return std::nullopt;
  RuntimeValue value;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    const auto found = session_state_->global_variables.find(name);
    if (found == session_state_->global_variables.end()) return std::nullopt;
    if (!active_session && !session_state_->global_assignable_names.count(name))
      return std::nullopt;
    if (write) {
      found->second = request.arguments[0];
      return make_value_response(found->second);
    }
    value = found->second;
  }
  // A variable named after a catalog stands for that catalog's object once it is first read.
  if (value.kind() == runtime_kind::none && !value.typed() && universe_) {
    const std::u16string wide = utf8_to_utf16(request.name);
    if (const application::MetadataObject* catalog = universe_->find_catalog(wide)) {
      RuntimeRequest create;
      create.kind = request_kind::create_object;
      create.name = "Справочник." + utf16_to_utf8(catalog->name);
      RuntimeResponse created = global_.invoke(create);
      if (created.handled && created.ok && created.value.kind() == runtime_kind::object &&
          created.value.context() == "catalog.legacy") {
        std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
        RuntimeValue& slot = session_state_->global_variables[name];
        if (slot.kind() == runtime_kind::none && !slot.typed()) slot = created.value;
        value = slot;
      }
    }
  }
  return make_value_response(std::move(value));
}

RuntimeResponse ModuleContext::dispatch_fallback(const RuntimeRequest& request) {
  // Column identifiers read and write the current row's cells.
  if (request.kind == request_kind::object_member && request.name == "value_table") {
    RuntimeResponse column = value_tables_->dynamic_member(request);
    if (column.handled) return column;
  }
  RuntimeResponse response = call_enumeration_member(request);
  if (response.handled) return response;
  response = call_form_member(request);
  if (response.handled) return response;
  const std::string name = folded_name(request.name);
  if (request.kind == request_kind::create_object && request.arguments.empty() &&
      request.member.empty() && folded_equals(name, "Сервис"))
    return make_value_response(RuntimeValue::from_text_with_context("Сервис", "runtime-service"));
  if (starting_global_session() == session_state_.get() &&
      is_startup_optional_service_call(request)) {
    RuntimeResponse suppressed = make_value_response(RuntimeValue::from_integer(0));
    suppressed.code = "startup-optional-service-suppressed";
    return suppressed;
  }
  return response;
}

bool ModuleContext::value_table_member_is_registered(const std::string& member) {
  const auto known = value_table_members_.find(member);
  if (known != value_table_members_.end()) return known->second;
  const RuntimeMethodRegistry& registry = global_.registry();
  const bool registered =
      member.empty() ||
      registry.find_member(request_kind::object_member, "value_table", member) != nullptr ||
      registry.find_member(request_kind::object_member, "value_table", "*") != nullptr;
  // The registry is sealed, so an answer stays true; the cache only stays small.
  if (value_table_members_.size() >= 256) value_table_members_.clear();
  value_table_members_.emplace(member, registered);
  return registered;
}

bool ModuleContext::holds_object(const RuntimeValue& value) {
  if (value.kind() != runtime_kind::object || value.context() != "value_table") return false;
  const std::string prefix = scope_key_ + "/value-table/";
  if (value.text().rfind(prefix, 0) != 0) return false;
  return session_state_->value_table_storage &&
         session_state_->value_table_storage->find_by_value(value) != nullptr;
}

bool ModuleContext::owns_value_collection(const RuntimeRequest& request) {
  if (request.kind != request_kind::object_member || request.owner.empty()) return false;
  if (request.name == "value_table")
    return session_state_->value_table_storage &&
           session_state_->value_table_storage->find_table(request.owner) != nullptr;
  if (request.name == "value_list" && session_state_->value_list_storage) {
    ValueListSessionStorage& lists = *session_state_->value_list_storage;
    std::lock_guard<std::recursive_mutex> lock(lists.mutex);
    return lists.lists.count(request.owner) != 0;
  }
  return false;
}

bool ModuleContext::is_object_available(const RuntimeValue& value) {
  if (value.kind() != runtime_kind::object) return true;
  const std::string_view context = value.context();
  const std::string_view handle = value.text();
  if (context == "Сервис" && handle == "startup-optional-service") {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    return session_state_->starting;
  }
  if (context == "form.extension") return handle == "form-extension/session";
  if (context == "text") {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    return session_state_->text_object_handles.count(std::string(handle)) != 0;
  }
  if (context == "form.context") {
    if (handle == scope_key_) return true;
    if (!callbacks_.form_context || handle.empty()) return false;
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = "form.context";
    request.owner = std::string(handle);
    request.member = "Форма";
    const RuntimeResponse response = callbacks_.form_context(request);
    return response.handled && response.ok && response.value.kind() == runtime_kind::object &&
           response.value.context() == "form" && response.value.text() == handle;
  }
  std::shared_ptr<ISessionObjectStorage> storage;
  if (context == "БухгалтерскиеИтоги" || context == "account_cursor") {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    storage = context == "account_cursor" ? session_state_->account_cursor_storage
                                          : session_state_->accounting_totals_storage;
    return storage && !handle.empty() && storage->contains(handle);
  }
  return true;
}

int32_t ModuleContext::resolve_enumeration_value(std::string_view enumeration,
                                                 std::string_view value_name, RuntimeValue& out,
                                                 std::string& error) {
  if (!universe_) {
    error = "enumeration-metadata-unavailable";
    return 2;
  }
  const std::u16string enumeration_name = utf8_to_utf16(enumeration);
  if (enumeration_name.empty()) {
    error = "enumeration-name-invalid";
    return 2;
  }
  const std::u16string wanted = utf8_to_utf16(value_name);
  if (wanted.empty()) {
    error = "enumeration-value-name-invalid";
    return 2;
  }
  const application::EnumerationDefinition* found = nullptr;
  for (const application::EnumerationDefinition* definition : universe_->enumerations()) {
    if (!definition || (definition->name != enumeration_name && definition->id != enumeration_name))
      continue;
    if (found && found != definition) {
      error = "enumeration-identity-ambiguous";
      return 2;
    }
    found = definition;
  }
  if (!found) {
    error = "enumeration-unknown";
    return 2;
  }
  const application::EnumerationValue* value = nullptr;
  for (const application::EnumerationValue& candidate : found->values) {
    if (candidate.name != wanted && candidate.id != wanted) continue;
    if (value) {
      error = "enumeration-value-identity-ambiguous";
      return 2;
    }
    value = &candidate;
  }
  if (!value) {
    error = "enumeration-value-unknown";
    return 2;
  }
  std::optional<value::Reference> reference =
      value::make_enumeration_reference(found->name, value->name);
  value::V7Value stored;
  stored.kind = 12;
  stored.has_reference = reference.has_value();
  if (reference) stored.reference = std::move(*reference);
  std::string bridge_error;
  if (!value::retain_v7_value(stored, &out, &bridge_error)) {
    error = bridge_error.empty() ? "enumeration-runtime-value-invalid" : bridge_error;
    return 2;
  }
  return 1;
}

}  // namespace pelmora77::module
