// The form event executor: cancellation through the return status by event kind, the codes of
// failed callbacks, the refresh step and the order of the write cycle.
#include "runtime/module/form_event_executor.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::application {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

struct NullContext : module::IRuntimeContext {
  void call(RuntimeResponse& response, const RuntimeRequest&) override {
    response = RuntimeResponse();
  }
};

// Sets the return status the way module code does.
void set_return_status(module::IRuntimeContext& context, int64_t status) {
  RuntimeRequest request;
  request.name = request.member = "СтатусВозврата";
  request.arguments.push_back(RuntimeValue::from_integer(status));
  RuntimeResponse response;
  context.call(response, request);
}

FormEventRequest event(FormEventKind kind, std::string procedure = "Обработчик") {
  return {static_cast<int32_t>(kind), std::move(procedure), {}};
}

FormEventExecutor::Execute returning_status(int64_t status) {
  return [status](const FormEventRequest&, module::IRuntimeContext& context) {
    set_return_status(context, status);
    return form_event_ok();
  };
}

TEST(FormEventExecutor, ReturnStatusZeroCancelsOnlyCancellableKinds) {
  struct Case {
    FormEventKind kind;
    int64_t status;
    bool cancelled;
    const char* code;
  };
  const Case cases[] = {
      {FormEventKind::Button, 0, true, "form-event-action-cancelled"},
      {FormEventKind::RowSelect, 0, true, "form-event-action-cancelled"},
      {FormEventKind::BeforeWrite, 0, true, "before-write-cancelled"},
      {FormEventKind::RowNew, 0, false, "ok"},
      {FormEventKind::RowEditEnd, 0, false, "ok"},
      {FormEventKind::Button, 1, false, "ok"},  // set back to its first value: no cancel
  };
  NullContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(form_event_kind_name(static_cast<int32_t>(c.kind)));
    int refreshes = 0;
    FormEventExecutor executor(context, returning_status(c.status), [&](const auto&) {
      ++refreshes;
      return true;
    });
    const FormEventDispatchResult result = executor.run(event(c.kind));
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.cancelled, c.cancelled);
    EXPECT_EQ(result.proceed, !c.cancelled);
    EXPECT_EQ(result.continues, !c.cancelled);
    EXPECT_EQ(result.cancel_requested, c.status == 0);
    EXPECT_EQ(result.phase, 3);
    EXPECT_EQ(refreshes, c.cancelled ? 0 : 1);
    EXPECT_EQ(dispatch_completed(result), !c.cancelled);
    EXPECT_EQ(dispatch_cancelled_by_handler(result),
              c.cancelled && c.kind != FormEventKind::BeforeWrite);
  }
}

TEST(FormEventExecutor, FailuresAreCodesNeverExceptions) {
  NullContext context;
  struct Case {
    const char* name;
    FormEventRequest request;
    FormEventExecutor::Execute execute;
    const char* code;
  };
  const Case cases[] = {
      {"no procedure", event(FormEventKind::Button, ""), returning_status(1),
       "form-event-procedure-missing"},
      {"no callback", event(FormEventKind::Button), nullptr, "form-event-executor-not-configured"},
      {"throws", event(FormEventKind::Button),
       [](const FormEventRequest&, module::IRuntimeContext&) -> FormEventExecution {
         throw std::runtime_error("boom");
       },
       "form-event-executor-exception"},
      {"cancelled outside before-write", event(FormEventKind::FieldChange),
       [](const FormEventRequest&, module::IRuntimeContext&) { return form_event_cancelled(""); },
       "form-event-cancellation-invalid"},
      {"failed without code", event(FormEventKind::Button),
       [](const FormEventRequest&, module::IRuntimeContext&) {
         return FormEventExecution{false, false, ""};
       },
       "form-event-execution-failed"},
      {"failed with code", event(FormEventKind::Button),
       [](const FormEventRequest&, module::IRuntimeContext&) {
         return form_event_failed("module-failed");
       },
       "module-failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormEventExecutor executor(context, c.execute, nullptr);
    const FormEventDispatchResult result = executor.run(c.request);
    EXPECT_EQ(result.code, c.code);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.proceed);
    EXPECT_EQ(result.completion, 2);
    EXPECT_TRUE(result.kind_recorded);
    EXPECT_FALSE(dispatch_completed(result));
  }
}

TEST(FormEventExecutor, RefreshDecidesCompletion) {
  NullContext context;
  const FormEventExecutor without(context, returning_status(1), nullptr);
  const FormEventDispatchResult plain = without.run(event(FormEventKind::Open));
  EXPECT_TRUE(plain.succeeded);
  EXPECT_FALSE(plain.refresh_requested);
  EXPECT_EQ(plain.completion, 0);

  const FormEventExecutor refused(context, returning_status(1), [](const auto&) { return false; });
  const FormEventDispatchResult failed = refused.run(event(FormEventKind::Open));
  EXPECT_FALSE(failed.succeeded);
  EXPECT_EQ(failed.code, "form-event-refresh-failed");

  const FormEventExecutor throwing(context, returning_status(1), [](const auto&) -> bool {
    throw std::runtime_error("refresh");
  });
  EXPECT_EQ(throwing.run(event(FormEventKind::Open)).code, "form-event-refresh-exception");
}

TEST(FormEventExecutor, WriteCycleStopsAtTheFirstRefusal) {
  NullContext context;
  std::vector<std::string> order;
  auto record = [&](int64_t status_for_before_write) {
    return [&, status_for_before_write](const FormEventRequest& request,
                                        module::IRuntimeContext& ctx) {
      order.push_back(request.procedure);
      if (request.kind == 1) set_return_status(ctx, status_for_before_write);
      return request.procedure == "ПослеЗаписи" ? form_event_failed("after-failed")
                                                : form_event_ok();
    };
  };
  const FormEventRequest before = event(FormEventKind::BeforeWrite, "ПередЗаписью");
  const FormEventRequest on = event(FormEventKind::OnWrite, "ПриЗаписи");
  const FormEventRequest after = event(FormEventKind::AfterWrite, "ПослеЗаписи");
  int writes = 0;
  auto write = [&] {
    ++writes;
    return form_event_ok();
  };

  const FormEventExecutor cancelling(context, record(0), nullptr);
  FormEventDispatchResult result = cancelling.run_write_cycle(before, on, after, write);
  EXPECT_EQ(result.code, "before-write-cancelled");
  EXPECT_EQ(result.executed_kinds, std::vector<int32_t>{1});
  EXPECT_EQ(writes, 0);

  order.clear();
  const FormEventExecutor writing(context, record(1), nullptr);
  result = writing.run_write_cycle(before, on, after, write);
  EXPECT_EQ(order, (std::vector<std::string>{"ПередЗаписью", "ПриЗаписи", "ПослеЗаписи"}));
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(result.write_attempted);
  EXPECT_FALSE(result.write_failed);
  EXPECT_EQ(result.code, "after-failed");
  EXPECT_EQ(result.event_kind, 3);

  result = writing.run_write_cycle(on, before, after, write);
  EXPECT_EQ(result.code, "form-write-event-sequence-invalid");
  EXPECT_EQ(result.event_kind, 1);
  EXPECT_TRUE(result.executed_kinds.empty());

  result = writing.run_write_cycle(before, on, after, [] { return form_event_cancelled(""); });
  EXPECT_TRUE(result.write_failed);
  EXPECT_EQ(result.code, "before-write-cancelled");
  EXPECT_EQ(result.event_kind, 2);

  result = writing.run_write_cycle(before, on, after, nullptr);
  EXPECT_EQ(result.code, "form-write-callback-not-configured");
}

TEST(FormEventExecutor, WindowDecidedResults) {
  const FormEventDispatchResult none = no_form_action("button", false);
  EXPECT_EQ(none.code, "no-form-action");
  EXPECT_TRUE(none.window_closed);
  EXPECT_FALSE(dispatch_completed(none));
  const FormEventDispatchResult row_new = form_dispatch_cancelled(8, "row", true);
  EXPECT_EQ(row_new.code, "ok");
  EXPECT_TRUE(dispatch_completed(row_new));
  const FormEventDispatchResult button = form_dispatch_cancelled(4, "button", true);
  EXPECT_TRUE(dispatch_cancelled_by_handler(button));
  EXPECT_EQ(form_dispatch_failed("", "x", true).code, "form-event-execution-failed");
  EXPECT_STREQ(form_event_kind_name(12), "Unknown");
  EXPECT_STREQ(form_event_kind_name(7), "MoveIntoOtherGroup");
}

}  // namespace
}  // namespace pelmora77::application
