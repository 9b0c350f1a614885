// Predefined procedure context: the return-status member and forwarding with the thread marked.
#include "runtime/module/predefined_procedure_context.h"

#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/thread_markers.h"

namespace pelmora77::module {

PredefinedProcedureContext::PredefinedProcedureContext(IRuntimeContext& parent)
    : parent_(&parent), return_status_target_(&return_status_) {}

PredefinedProcedureContext::PredefinedProcedureContext(IRuntimeContext& parent,
                                                       PredefinedProcedureContext& enclosing)
    : parent_(&parent), return_status_target_(enclosing.return_status_target_) {}

bool PredefinedProcedureContext::answers_return_status(const RuntimeRequest& request) const {
  // Letter case is significant here: only these two spellings are the member.
  return request.kind == request_kind::global_name &&
         (request.member == "СтатусВозврата" || request.member == "ReturnStatus");
}

void PredefinedProcedureContext::call_registered(RuntimeResponse& response,
                                                 const RegisteredCallDescriptor& descriptor,
                                                 const RuntimeRequest& request) {
  if (answers_return_status(request)) {
    call(response, request);
    return;
  }
  parent_->call_registered(response, descriptor, request);
}

void PredefinedProcedureContext::call(RuntimeResponse& response, const RuntimeRequest& request) {
  if (!answers_return_status(request)) {
    ThreadMarkerScope<PredefinedProcedureContext*> marker(current_procedure_context(), this);
    parent_->call(response, request);
    return;
  }
  if (request.arguments.size() >= 2) {
    response = make_error_response("return-status-arity-mismatch");
    return;
  }
  if (request.arguments.size() == 1) {
    const RuntimeValue& argument = request.arguments[0];
    int64_t status = 0;
    if (argument.kind() == runtime_kind::integer) {
      status = argument.integer();
      if (status != 0 && status != 1) {
        response = make_error_response("return-status-value-invalid");
        return;
      }
    } else if (argument.kind() == runtime_kind::boolean) {
      status = argument.boolean() ? 1 : 0;
    } else {
      response = make_error_response("return-status-value-invalid");
      return;
    }
    *return_status_target_ = status;
  }
  response = make_value_response(RuntimeValue::from_integer(*return_status_target_));
}

}  // namespace pelmora77::module
