// The form module event runner of a card.
#include "forms/module/form_event_runner.h"

#include <memory>
#include <string>
#include <utility>

#include "core/text/text.h"
#include "forms/module/card_context.h"
#include "forms/module/card_module_events.h"
#include "forms/module/card_module_runtime.h"

namespace pelmora77::forms {

namespace {

// The failure text shown in the status line.
std::u16string failure_status(const ApplicationCardContext& card, const std::string& code,
                              std::string_view title) {
  if (code == "operation-cursor-current-operation-unavailable") return u"Операция не выбрана!";
  const CardModuleError& error = card.last_module_error;
  std::string text =
      "Не выполнено: " + std::string(title) + " — " + (error.text.empty() ? code : error.text);
  if (!error.module.empty()) text += "; модуль: " + error.module;
  if (error.line > 0) text += "; строка: " + std::to_string(error.line);
  if (error.column > 0) text += "; колонка: " + std::to_string(error.column);
  return utf8_to_utf16(text);
}

void remember_card_module_error(ApplicationCardContext& card, const std::string& text,
                                const std::string& location, int32_t line) {
  card.last_module_error.text = text;
  card.last_module_error.location = location;
  card.last_module_error.line = line;
}

// The context an event procedure runs in: calls go through the executor's procedure context (which
// answers the return status and marks the thread), while module variables, snapshot scopes and
// assignments stay with the card's runtime, so that the procedure's changes reach the card.
class CardEventContext : public module::IRuntimeContext {
 public:
  CardEventContext(CardModuleRuntime& runtime, module::IRuntimeContext& procedure)
      : runtime_(runtime), procedure_(procedure) {}

  void call(module::RuntimeResponse& response, const module::RuntimeRequest& request) override {
    procedure_.call(response, request);
  }
  void call_object_member(module::RuntimeResponse& response,
                          const module::MemberCallView& view) override {
    runtime_.call_object_member(response, view);
  }
  void call_registered(module::RuntimeResponse& response,
                       const module::RegisteredCallDescriptor& descriptor,
                       const module::RuntimeRequest& request) override {
    procedure_.call_registered(response, descriptor, request);
  }
  void read_value(module::RuntimeResponse& response, std::string_view name) override {
    runtime_.read_value(response, name);
  }
  void write_value(module::RuntimeResponse& response, std::string_view name,
                   const module::RuntimeValue& value) override {
    runtime_.write_value(response, name, value);
  }
  bool has_symbol(std::string_view name) override { return runtime_.has_symbol(name); }
  IRuntimeContext* root_context() override { return runtime_.root_context(); }
  bool holds_object(const module::RuntimeValue& value) override {
    return runtime_.holds_object(value);
  }
  int32_t resolve_enumeration_value(std::string_view enumeration, std::string_view value_name,
                                    module::RuntimeValue& out, std::string& error) override {
    return runtime_.resolve_enumeration_value(enumeration, value_name, out, error);
  }
  bool assign_variable(std::string_view name, const module::RuntimeValue& value) override {
    return runtime_.assign_variable(name, value);
  }
  bool can_assign(std::string_view name) override { return runtime_.can_assign(name); }
  bool is_object_available(const module::RuntimeValue& value) override {
    return runtime_.is_object_available(value);
  }
  bool enter_snapshot_scope() override { return runtime_.enter_snapshot_scope(); }
  void leave_snapshot_scope(bool committed) override { runtime_.leave_snapshot_scope(committed); }
  void assign_named_values(
      std::string_view owner,
      const std::vector<std::pair<std::string, module::RuntimeValue>>& values) override {
    runtime_.assign_named_values(owner, values);
  }
  void report_runtime_error(std::string_view code, std::string_view where) override {
    runtime_.report_runtime_error(code, where);
  }

 private:
  CardModuleRuntime& runtime_;
  module::IRuntimeContext& procedure_;
};

}  // namespace

FormEventShellHooks*& form_event_shell_hooks() {
  static FormEventShellHooks* hooks = nullptr;
  return hooks;
}

bool form_event_succeeded(const application::FormEventDispatchResult& result) {
  return application::dispatch_completed(result);
}

bool is_form_event_action_cancelled(const application::FormEventDispatchResult& result) {
  return application::dispatch_cancelled_by_handler(result);
}

bool run_form_module_event(ApplicationCardContext& card, int32_t event_kind,
                           std::string_view procedure, std::vector<module::RuntimeValue> arguments,
                           application::FormEventDispatchResult* result_out,
                           std::vector<module::RuntimeValue>* arguments_after) {
  ++card.event_depth;
  FormEventShellHooks* shell = form_event_shell_hooks();
  if (shell) shell->enter_busy();
  card.last_module_error = CardModuleError();
  construct_card_module_runtime(card);
  const std::shared_ptr<CardModuleRuntime> host = card.runtime;
  const std::string name(procedure);

  application::FormEventExecutor executor(
      *host,
      [&card, arguments_after](const application::FormEventRequest& request,
                               module::IRuntimeContext& context) {
        std::string error;
        CardEventOutcome outcome;
        construct_card_module_runtime(card);
        CardEventContext event_context(*card.runtime, context);
        if (create_card_context(card, request.procedure, request.arguments, arguments_after,
                                &event_context, &error, &outcome))
          return application::form_event_ok();
        remember_card_module_error(card, error, card.runtime ? card.runtime->last_dispatch : "",
                                   outcome.execution.line);
        return application::form_event_failed(error.empty() ? "form-module-event-failed" : error);
      },
      [&card, event_kind, name](const application::FormEventDispatchResult&) {
        if (card.logical_open_running && event_kind == 0 && name == "ПриОткрытии") return true;
        card.refresh(false);
        return true;
      });

  application::FormEventRequest request;
  request.kind = event_kind;
  request.procedure = name;
  request.arguments = std::move(arguments);
  if (event_kind == 0 && request.arguments.empty() &&
      (card.kind_word == "report" || card.kind_word == "processing"))
    request.arguments.push_back(module::RuntimeValue::from_integer(0));

  application::FormEventDispatchResult result = executor.run(request);
  const std::string target =
      card.kind_word + ":" + card.object_identity + ":" + utf16_to_utf8(card.metadata_name);
  application::set_dispatch_source(result, target, card.window_alive && !card.closing);

  card.last_dispatch_result = result;
  if (result_out) *result_out = result;
  card.last_event_code = result.code;
  card.action_cancelled = is_form_event_action_cancelled(result);
  if (!result.succeeded && !card.action_cancelled && card.last_module_error.text.empty())
    remember_card_module_error(card, result.code, host ? host->last_dispatch : "", 0);
  if (event_kind == 0) card.open_cancelled = result.cancelled;

  if (card.has_status_line) {
    if (result.succeeded)
      card.status_line.clear();
    else if (card.action_cancelled)
      card.status_line = u"Действие отменено обработчиком " + utf8_to_utf16(name) + u": " +
                         utf8_to_utf16(result.code);
    else
      card.status_line = failure_status(card, result.code, name);
  }

  if (card.event_depth > 0) --card.event_depth;
  if (card.event_depth == 0 && card.deferred_notification && shell) {
    card.deferred_notification = false;
    shell->notify_card(card);
  }
  if (shell) shell->leave_busy();
  return result.succeeded;
}

}  // namespace pelmora77::forms
