// Form event executor: one event through the window's callback with the return status kept in a
// predefined-procedure context, and the write cycle around an object write.
#include "runtime/module/form_event_executor.h"

#include <utility>

#include "runtime/module/predefined_procedure_context.h"

namespace pelmora77::application {

namespace {

constexpr int32_t kind_value(FormEventKind kind) { return static_cast<int32_t>(kind); }

std::string code_or(std::string code, const char* fallback) {
  return code.empty() ? std::string(fallback) : std::move(code);
}

}  // namespace

const char* form_event_kind_name(int32_t kind) {
  static const char* const names[] = {"Open",   "BeforeWrite", "OnWrite",   "AfterWrite",
                                      "Button", "FieldChange", "RowSelect", "MoveIntoOtherGroup",
                                      "RowNew", "RowEditEnd",  "Close",     "RowEditBegin"};
  if (kind < 0 || kind >= static_cast<int32_t>(std::size(names))) return "Unknown";
  return names[kind];
}

bool form_event_cancellation_allowed(int32_t kind) {
  return kind != kind_value(FormEventKind::RowNew) && kind != kind_value(FormEventKind::RowEditEnd);
}

FormEventExecution form_event_ok() { return {true, false, "ok"}; }

FormEventExecution form_event_failed(std::string code) {
  return {false, false, code_or(std::move(code), "form-event-execution-failed")};
}

FormEventExecution form_event_cancelled(std::string code) {
  return {false, true, code_or(std::move(code), "before-write-cancelled")};
}

void record_dispatch_failure(FormEventDispatchResult& result, int32_t kind, std::string code) {
  result.event_kind = kind;
  result.kind_recorded = true;
  result.succeeded = false;
  result.error = true;
  result.failed = true;
  result.proceed = false;
  result.completion = 2;
  result.code = std::move(code);
}

void set_dispatch_source(FormEventDispatchResult& result, std::string source, bool window_open) {
  result.source = std::move(source);
  result.window_open = window_open;
  if (!window_open) result.window_closed = true;
}

FormEventDispatchResult no_form_action(std::string source, bool window_open) {
  FormEventDispatchResult result;
  result.succeeded = true;
  result.code = "no-form-action";
  result.phase = 3;
  set_dispatch_source(result, std::move(source), window_open);
  return result;
}

FormEventDispatchResult form_dispatch_failed(std::string code, std::string source,
                                             bool window_open) {
  FormEventDispatchResult result;
  result.failed = true;
  result.proceed = false;
  result.continues = false;
  result.error = true;
  result.completion = 2;
  result.code = code_or(std::move(code), "form-event-execution-failed");
  set_dispatch_source(result, std::move(source), window_open);
  return result;
}

FormEventDispatchResult form_dispatch_cancelled(int32_t kind, std::string source,
                                                bool window_open) {
  FormEventDispatchResult result;
  result.executed = true;
  result.cancel_requested = true;
  result.phase = 3;
  result.event_kind = kind;
  const bool allowed = form_event_cancellation_allowed(kind);
  result.cancellation_allowed = allowed ? 1 : 0;
  result.cancelled = allowed;
  result.kind_recorded = allowed;
  result.succeeded = !allowed;
  result.continues = !allowed;
  result.proceed = !allowed;
  result.code = allowed ? "form-event-action-cancelled" : "ok";
  set_dispatch_source(result, std::move(source), window_open);
  return result;
}

bool dispatch_completed(const FormEventDispatchResult& result) {
  return result.succeeded && !result.failed && result.proceed && !result.window_closed &&
         result.window_open;
}

bool dispatch_cancelled_by_handler(const FormEventDispatchResult& result) {
  return result.executed && result.cancelled && !result.error && !result.failed &&
         !result.proceed && !result.continues && result.code == "form-event-action-cancelled";
}

bool FormEventExecutor::run_event(const FormEventRequest& request,
                                  FormEventDispatchResult& result) const {
  const bool allowed = form_event_cancellation_allowed(request.kind);
  result.cancellation_allowed = allowed ? 1 : 0;
  result.phase = 1;
  if (request.procedure.empty()) {
    record_dispatch_failure(result, request.kind, "form-event-procedure-missing");
    return false;
  }
  if (!execute_) {
    record_dispatch_failure(result, request.kind, "form-event-executor-not-configured");
    return false;
  }
  result.executed_kinds.push_back(request.kind);
  module::PredefinedProcedureContext procedure(*context_);
  FormEventExecution execution;
  try {
    execution = execute_(request, procedure);
  } catch (...) {
    record_dispatch_failure(result, request.kind, "form-event-executor-exception");
    return false;
  }
  result.executed = true;
  result.phase = 2;
  if (execution.ok && !execution.cancelled && procedure.return_status() == 0) {
    result.cancel_requested = true;
    if (allowed) {
      result.proceed = false;
      result.cancelled = true;
      result.continues = false;
      result.kind_recorded = true;
      result.event_kind = request.kind;
      result.code = request.kind == kind_value(FormEventKind::BeforeWrite)
                        ? "before-write-cancelled"
                        : "form-event-action-cancelled";
      result.phase = 3;
      return false;
    }
    result.continues = true;
    result.proceed = true;
    return true;
  }
  if (execution.cancelled) {
    if (request.kind == kind_value(FormEventKind::BeforeWrite)) {
      result.cancelled = true;
      result.kind_recorded = true;
      result.event_kind = request.kind;
      result.code = code_or(std::move(execution.code), "before-write-cancelled");
      return false;
    }
    record_dispatch_failure(result, request.kind, "form-event-cancellation-invalid");
    return false;
  }
  if (execution.ok) return true;
  record_dispatch_failure(result, request.kind,
                          code_or(std::move(execution.code), "form-event-execution-failed"));
  return false;
}

FormEventDispatchResult FormEventExecutor::complete_with_refresh(
    FormEventDispatchResult result) const {
  result.succeeded = true;
  result.code = "ok";
  result.phase = 3;
  if (!refresh_) return result;
  result.refresh_requested = true;
  try {
    if (refresh_(result)) {
      result.refreshed = true;
      result.completion = 1;
    } else {
      result.succeeded = false;
      result.error = true;
      result.code = "form-event-refresh-failed";
    }
  } catch (...) {
    result.succeeded = false;
    result.error = true;
    result.code = "form-event-refresh-exception";
  }
  return result;
}

FormEventDispatchResult FormEventExecutor::run(const FormEventRequest& request) const {
  FormEventDispatchResult result;
  if (run_event(request, result)) return complete_with_refresh(std::move(result));
  return result;
}

FormEventDispatchResult FormEventExecutor::run_write_cycle(const FormEventRequest& before_write,
                                                           const FormEventRequest& on_write,
                                                           const FormEventRequest& after_write,
                                                           Write write) const {
  FormEventDispatchResult result;
  if (before_write.kind != kind_value(FormEventKind::BeforeWrite) ||
      on_write.kind != kind_value(FormEventKind::OnWrite) ||
      after_write.kind != kind_value(FormEventKind::AfterWrite)) {
    record_dispatch_failure(result, kind_value(FormEventKind::BeforeWrite),
                            "form-write-event-sequence-invalid");
    return result;
  }
  if (!run_event(before_write, result)) return result;
  if (!run_event(on_write, result)) return result;
  const int32_t on_write_kind = kind_value(FormEventKind::OnWrite);
  if (!write) {
    record_dispatch_failure(result, on_write_kind, "form-write-callback-not-configured");
    return result;
  }
  result.write_attempted = true;
  FormEventExecution written;
  try {
    written = write();
  } catch (...) {
    record_dispatch_failure(result, on_write_kind, "form-write-exception");
    return result;
  }
  if (!written.ok || written.cancelled) {
    result.write_failed = true;
    record_dispatch_failure(result, on_write_kind,
                            code_or(std::move(written.code), "form-write-failed"));
    return result;
  }
  if (!run_event(after_write, result)) return result;
  return complete_with_refresh(std::move(result));
}

}  // namespace pelmora77::application
