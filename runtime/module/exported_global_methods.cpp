// Module context: exported procedures and functions of the session's global module offered to
// every module as global functions, with the few names answered by built-in equivalents, and
// the forwarding context in which such a method runs.
#include <utility>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "runtime/module/global_module.h"
#include "runtime/module/module_context.h"
#include "runtime/module/module_source_scan.h"
#include "runtime/module/predefined_procedure_context.h"
#include "runtime/module/thread_markers.h"

namespace pelmora77::module {

namespace {

std::string folded_export_name(std::string_view name) { return text::utf8_copy_or_empty(name); }

bool is_account_cursor(const RuntimeValue& value) {
  return value.kind() == runtime_kind::object && value.context() == "account_cursor";
}

bool is_identity_mismatch(const RuntimeResponse& response) {
  constexpr std::string_view code = "typed-reference-identity-mismatch";
  return response.handled && !response.ok && response.code.compare(0, code.size(), code) == 0;
}

// The context of an exported global method run for another module: every slot goes to the
// predefined procedure context around it, except that it holds no snapshot scope, assigns only
// the session's global variables, and leaves two kinds of assignment to its caller.
class GlobalMethodRuntimeContext : public IRuntimeContext {
 public:
  GlobalMethodRuntimeContext(PredefinedProcedureContext& parent, RuntimeSessionState& session)
      : parent_(parent), session_(session) {}

  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    const bool assignment = request.kind == request_kind::global_name && request.member == "__set";
    if (assignment && !request.arguments.empty() && is_account_cursor(request.arguments[0])) {
      response = RuntimeResponse();
      return;
    }
    parent_.call(response, request);
    if (assignment && is_identity_mismatch(response)) response = RuntimeResponse();
  }
  void write_value(RuntimeResponse& response, std::string_view name,
                   const RuntimeValue& value) override {
    if (is_account_cursor(value)) {
      response = RuntimeResponse();
      return;
    }
    parent_.write_value(response, name, value);
    if (is_identity_mismatch(response)) response = RuntimeResponse();
  }
  void read_value(RuntimeResponse& response, std::string_view name) override {
    parent_.read_value(response, name);
  }
  void call_object_member(RuntimeResponse& response, const MemberCallView& view) override {
    parent_.call_object_member(response, view);
  }
  void call_registered(RuntimeResponse& response, const RegisteredCallDescriptor& descriptor,
                       const RuntimeRequest& request) override {
    parent_.call_registered(response, descriptor, request);
  }
  bool has_symbol(std::string_view name) override { return parent_.has_symbol(name); }
  IRuntimeContext* root_context() override { return parent_.root_context(); }
  bool is_available() override { return false; }
  bool holds_object(const RuntimeValue& value) override { return parent_.holds_object(value); }
  int32_t resolve_enumeration_value(std::string_view enumeration, std::string_view value_name,
                                    RuntimeValue& out, std::string& error) override {
    return parent_.resolve_enumeration_value(enumeration, value_name, out, error);
  }
  bool can_assign(std::string_view name) override {
    std::lock_guard<std::recursive_mutex> lock(session_.mutex);
    return session_.global_variables.count(folded_export_name(name)) != 0;
  }
  bool enter_snapshot_scope() override { return false; }

 private:
  PredefinedProcedureContext& parent_;
  RuntimeSessionState& session_;
};

RuntimeResponse call_through(IRuntimeContext& context, const RuntimeRequest& request) {
  RuntimeResponse response;
  context.call(response, request);
  return response;
}

}  // namespace

RuntimeResponse ModuleContext::dispatch_exported_global_method(const RuntimeRequest& request) {
  if (request.kind != request_kind::global_name || request.member.empty()) return RuntimeResponse();
  const std::string name = folded_export_name(request.name);
  if (name.empty() || name != folded_export_name(request.member)) return RuntimeResponse();

  if (name == folded_export_name("СоздатьКласс")) {
    if (request.arguments.size() != 1 || request.arguments[0].kind() != runtime_kind::text)
      return RuntimeResponse();
    const std::string_view class_name = request.arguments[0].text();
    // The emulated add-in classes have no storage in this session yet.
    if (class_name == "cvtgroupings")
      return make_error_response("cvt-groupings-storage-unavailable");
    if (class_name == "ccryptostorage") return make_error_response("crypto-storage-unavailable");
  }

  profiling::PhaseSpan export_span("global.export");
  profiling::PhaseSpan copy_span("global.source-copy");
  bool exported = false;
  bool starting = false;
  bool started = false;
  std::shared_ptr<SourceModuleProgram> source;
  std::string module_text;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    exported = session_state_->exported_procedures.count(name) != 0;
    starting = session_state_->starting;
    started = session_state_->started;
    source = session_state_->source_program;
    if (starting && !source) module_text = session_state_->module_text;
  }
  if (!exported && !started && source)
    exported = has_local_symbol(*source, name, local_symbol_table::exports);
  if (!exported && starting) {
    exported = source ? has_local_symbol(*source, name, local_symbol_table::entry_points)
                      : find_procedure_in_text(module_text, name, false);
  }
  copy_span.finish();
  if (!exported) return RuntimeResponse();

  if (name == folded_export_name("глСформироватьСписокСубконто")) {
    if (request.arguments.size() > 9) return make_error_response("parameters-mismatch");
    // Value lists have no session storage yet: the list cannot be stored.
    return make_error_response("value-list-create-invalid");
  }

  if (name == folded_export_name("тзПроводка")) {
    if (request.arguments.size() != 13 && request.arguments.size() != 14)
      return make_error_response("parameters-mismatch");
    PredefinedProcedureContext* running = current_procedure_context();
    if (!running) return RuntimeResponse();
    RuntimeRequest read;
    read.name = "ТЗПроводки";
    const RuntimeResponse table = call_through(*running, read);
    if (!table.handled || !table.ok || table.value.kind() != runtime_kind::object ||
        table.value.context() != "value_table" || table.value.text().empty())
      return RuntimeResponse();
    RuntimeRequest append;
    append.kind = request_kind::object_member;
    append.name = "value_table";
    append.owner = std::string(table.value.text());
    append.member = "__append_row_tzprovodka";
    append.arguments.assign(request.arguments.begin() + 1, request.arguments.end());
    if (request.arguments.size() == 13)
      append.arguments.push_back(RuntimeValue::from_text("  .  .  "));
    RuntimeResponse response = call_through(*running, append);
    return response.handled ? response : RuntimeResponse();
  }

  std::vector<RuntimeValue> arguments = request.arguments;
  GlobalModuleExecutionGuard bound(session_state_.get());
  PredefinedProcedureContext* running = current_procedure_context();
  std::unique_ptr<PredefinedProcedureContext> predefined =
      running ? std::make_unique<PredefinedProcedureContext>(*running, *running)
              : std::make_unique<PredefinedProcedureContext>(*this);
  GlobalMethodRuntimeContext method_context(*predefined, *session_state_);
  profiling::PhaseSpan body_span("global.body");
  std::shared_ptr<RuntimeSessionState> session = session_state_;
  ExecutionOutcome outcome =
      call_global_module_procedure(method_context, session, {}, request.name, arguments);
  body_span.finish();
  profiling::PhaseSpan sync_span("global.argument-sync");
  if (outcome.code != "ok") return make_error_response(std::move(outcome.code));
  RuntimeResponse response = make_value_response(std::move(outcome.value));
  response.out_arguments_set = true;
  response.out_arguments.resize(request.arguments.size());
  for (size_t i = 0; i < request.arguments.size() && i < arguments.size(); ++i) {
    if (!runtime_values_equal(arguments[i], request.arguments[i], true))
      response.out_arguments[i] = arguments[i];
  }
  return response;
}

}  // namespace pelmora77::module
