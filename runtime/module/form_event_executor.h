// The bridge between a form window and its module for form events: the window describes an event
// (kind, procedure, arguments), the executor runs it through the window's own execute callback
// inside a predefined-procedure context that holds the language's return status, decides what the
// outcome means (done, cancelled by the handler, failed) and lets the window refresh itself. A
// write runs the fixed cycle of before-write, on-write, the write itself and after-write.
//
// Promises: nothing is thrown to the window: every failure, an exception of a callback included,
// is a code in the result record. Only a return status of exactly 0 cancels, and only events that
// allow cancellation; the new-row and row-edit-end events ignore it. UI thread only; an executor
// serves one dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::application {

// The form events; their names go into diagnostic trace lines.
enum class FormEventKind : int32_t {
  Open = 0,
  BeforeWrite = 1,
  OnWrite = 2,
  AfterWrite = 3,
  Button = 4,
  FieldChange = 5,
  RowSelect = 6,
  MoveIntoOtherGroup = 7,
  RowNew = 8,
  RowEditEnd = 9,
  Close = 10,
  RowEditBegin = 11,
};

// "Open", "BeforeWrite", ...; "Unknown" for any other value.
const char* form_event_kind_name(int32_t kind);
// False for RowNew and RowEditEnd: a return status of 0 does not cancel them.
bool form_event_cancellation_allowed(int32_t kind);

struct FormEventRequest {
  int32_t kind = 0;       // a FormEventKind value
  std::string procedure;  // UTF-8 name of the form-module procedure
  std::vector<module::RuntimeValue> arguments;
};

struct FormEventExecution {
  bool ok = false;
  bool cancelled = false;
  std::string code;
};

FormEventExecution form_event_ok();
// The code, or "form-event-execution-failed" when it is empty.
FormEventExecution form_event_failed(std::string code);
// The code, or "before-write-cancelled" when it is empty.
FormEventExecution form_event_cancelled(std::string code);

struct FormEventDispatchResult {
  bool executed = false;
  bool failed = false;
  int32_t cancellation_allowed = 1;
  bool cancel_requested = false;
  bool proceed = true;
  bool window_closed = false;
  bool window_open = true;
  std::string source;
  int32_t phase = 0;       // 0 none, 1 started, 2 procedure returned, 3 completed
  int32_t completion = 0;  // 0 none, 1 refreshed, 2 failed
  bool succeeded = false;
  bool cancelled = false;
  bool continues = true;
  bool error = false;
  bool refresh_requested = false;
  bool refreshed = false;
  bool write_attempted = false;
  bool write_failed = false;
  bool kind_recorded = false;
  int32_t event_kind = 0;
  std::string code;
  std::vector<int32_t> executed_kinds;
};

// Records a failure of `kind` with `code` in the result.
void record_dispatch_failure(FormEventDispatchResult& result, int32_t kind, std::string code);
// Sets the caller's label and whether the form window is still open.
void set_dispatch_source(FormEventDispatchResult& result, std::string source, bool window_open);

// Results a window makes when it decides without the executor.
FormEventDispatchResult no_form_action(std::string source, bool window_open);
FormEventDispatchResult form_dispatch_failed(std::string code, std::string source,
                                             bool window_open);
FormEventDispatchResult form_dispatch_cancelled(int32_t kind, std::string source, bool window_open);

// The two readings of a result the windows rely on: done (ran, refreshed, window still open) and
// cancelled by the handler through the return status.
bool dispatch_completed(const FormEventDispatchResult& result);
bool dispatch_cancelled_by_handler(const FormEventDispatchResult& result);

class FormEventExecutor {
 public:
  using Execute =
      std::function<FormEventExecution(const FormEventRequest&, module::IRuntimeContext&)>;
  using Refresh = std::function<bool(const FormEventDispatchResult&)>;
  using Write = std::function<FormEventExecution()>;

  FormEventExecutor(module::IRuntimeContext& context, Execute execute, Refresh refresh)
      : context_(&context), execute_(std::move(execute)), refresh_(std::move(refresh)) {}

  FormEventDispatchResult run(const FormEventRequest& request) const;
  FormEventDispatchResult run_write_cycle(const FormEventRequest& before_write,
                                          const FormEventRequest& on_write,
                                          const FormEventRequest& after_write, Write write) const;

  // One procedure into `result`; true when the caller may go on.
  bool run_event(const FormEventRequest& request, FormEventDispatchResult& result) const;
  FormEventDispatchResult complete_with_refresh(FormEventDispatchResult result) const;

 private:
  module::IRuntimeContext* context_;
  Execute execute_;
  Refresh refresh_;
};

}  // namespace pelmora77::application
