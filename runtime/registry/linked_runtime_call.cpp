// Linked calls: linking a call site against the two static tables and the sealed registry, and
// running the link through a request or directly on the caller's values.
#include "runtime/registry/linked_runtime_call.h"

#include <exception>
#include <utility>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "language/source/linked_functions.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::module {

namespace {

bool folded_equal(std::string_view a, std::string_view b) {
  return text::utf8_copy_or_empty(a) == text::utf8_copy_or_empty(b);
}

void report_capability_failure(IRuntimeContext* context, const RuntimeResponse& response,
                               const RuntimeMethodRegistry::MethodEntry& entry) {
  if (context && response.handled && !response.ok && is_capability_error_code(response.code))
    context->report_runtime_error(response.code, entry.owner + "." + entry.member);
}

}  // namespace

RuntimeResponse capability_unavailable_direct_handler(const DirectCallView&,
                                                      const LinkedDirectContext&) {
  return make_error_response("capability-unavailable");
}

std::shared_ptr<const LinkedRuntimeCall> RuntimeMethodRegistry::link_call(
    const void* linking_identity, const RegisteredCallDescriptor& descriptor,
    IRuntimeContext& reporting, const RuntimeValue* bound_receiver) const {
  // The descriptor's first mode is its layout (1), the second the request kind.
  if (descriptor.first_mode != 1) return nullptr;
  RuntimeRequest request;
  int32_t form = linked_form::global_function;
  std::string object_type;
  std::string member;
  uint32_t least = 0;
  uint32_t greatest = 0;
  bool changes_state = false;
  if (descriptor.second_mode == request_kind::global_name) {
    const LinkedGlobalFunction* row = find_linked_owner_entry(descriptor.member_id);
    if (!row || !row->enabled || bound_receiver) return nullptr;
    if (!descriptor.russian_name.empty() && !folded_equal(descriptor.russian_name, row->russian))
      return nullptr;
    request.kind = request_kind::global_name;
    request.name = std::string(row->russian);
    request.member = request.name;
    member = request.name;
    least = static_cast<uint32_t>(row->least_arguments);
    greatest = static_cast<uint32_t>(row->greatest_arguments);
  } else if (descriptor.second_mode == request_kind::object_member) {
    const LinkedMethodDescriptor* row =
        find_linked_method_descriptor(descriptor.owner_kind, descriptor.member_id);
    if (!row || row->enabled == 0) return nullptr;
    object_type = std::string(linked_object_kind_name(*row));
    if (bound_receiver &&
        (bound_receiver->kind() != runtime_kind::object || bound_receiver->text().empty() ||
         !folded_equal(bound_receiver->context(), object_type)))
      return nullptr;
    if (!descriptor.russian_name.empty() &&
        !folded_equal(descriptor.russian_name, row->member_name))
      return nullptr;
    if (!row->accepts_call && !(row->accepts_read && row->min_arguments == 0)) return nullptr;
    form = linked_form::object_member;
    request.kind = request_kind::object_member;
    request.name = object_type;
    request.member = std::string(row->member_name);
    member = request.member;
    least = row->min_arguments;
    greatest = row->max_arguments;
    changes_state = row->changes_state;
  } else {
    return nullptr;
  }
  std::optional<LinkTarget> target = resolve_link_target(request);
  if (!target) return nullptr;
  // The registered entry must agree with the table line.
  const MethodEntry& entry = target->entry;
  if (entry.min_arguments != least || entry.max_arguments != greatest ||
      entry.changes_state != changes_state)
    return nullptr;
  IRuntimeContext* capability_context = &reporting;
  if (auto* global = dynamic_cast<GlobalContext*>(&reporting); global && global->is_sealed()) {
    capability_context = nullptr;
    if (!entry.group.empty() && !global->has_symbol(entry.group))
      target->entry.direct_handler = capability_unavailable_direct_handler;
  }
  std::optional<RuntimeValue> bound;
  if (bound_receiver) bound = *bound_receiver;
  return std::make_shared<const RegistryLinkedRuntimeCall>(
      linking_identity, &reporting, capability_context, std::move(*target), form,
      std::move(object_type), std::move(member), std::move(bound));
}

RegistryLinkedRuntimeCall::RegistryLinkedRuntimeCall(
    const void* identity, IRuntimeContext* reporting, IRuntimeContext* capability_context,
    RuntimeMethodRegistry::LinkTarget target, int32_t form, std::string object_type,
    std::string member, std::optional<RuntimeValue> bound_receiver)
    : identity_(identity),
      reporting_(reporting),
      capability_context_(capability_context),
      target_(std::move(target)),
      form_(form),
      object_type_(std::move(object_type)),
      member_(std::move(member)),
      bound_receiver_(std::move(bound_receiver)) {}

bool RegistryLinkedRuntimeCall::bound_value(RuntimeValue& out) const {
  if (!bound_receiver_) return false;
  out = *bound_receiver_;
  return true;
}

RuntimeResponse RegistryLinkedRuntimeCall::call(const void* context_identity,
                                                const RuntimeRequest& request) const {
  if (context_identity != identity_) return make_unhandled_response();
  if (bound_receiver_ &&
      (request.name != bound_receiver_->context() || request.owner != bound_receiver_->text()))
    return make_unhandled_response();
  if (!target_.registry || !target_.registry->is_sealed() || !target_.entry.handler ||
      request.kind != target_.key.kind)
    return make_unhandled_response();
  RuntimeResponse response = RuntimeMethodRegistry::run_entry(target_.entry, request, *reporting_);
  report_capability_failure(reporting_, response, target_.entry);
  return response;
}

RuntimeResponse RegistryLinkedRuntimeCall::call_direct(const void* context_identity,
                                                       const DirectCallView& view) const {
  if (context_identity != identity_) return make_unhandled_response();
  const RuntimeMethodRegistry::MethodEntry& entry = target_.entry;
  const RuntimeValue* receiver = view.receiver;
  if (form_ == linked_form::object_member) {
    if (!receiver || receiver->kind() != runtime_kind::object) return make_unhandled_response();
    if (bound_receiver_) {
      if (receiver->context() != bound_receiver_->context() ||
          receiver->text() != bound_receiver_->text())
        return make_unhandled_response();
      receiver = &*bound_receiver_;
    } else if (!(object_type_ == "account_reference" && receiver->value_kind() == 13 &&
                 receiver->typed()) &&
               receiver->context() != object_type_) {
      return make_unhandled_response();
    }
  }
  const size_t count = view.argument_count;
  if (!entry.direct_handler || count < entry.min_arguments || count > entry.max_arguments ||
      (count > 0 && !view.arguments))
    return make_unhandled_response();
  if (capability_context_ && !entry.group.empty() && !capability_context_->has_symbol(entry.group))
    return make_error_response("capability-unavailable");
  RuntimeResponse response;
  try {
    const std::string span_name = "handler.body:" + entry.owner + "." + entry.member;
    profiling::PhaseSpan span(span_name);
    const LinkedDirectContext context{form_, object_type_, member_, receiver, reporting_};
    response = entry.direct_handler(view, context);
    span.finish();
    if (!response.handled) {
      response = make_error_response("runtime-method-invalid-response");
    } else if (!entry.write_back.empty()) {
      if (response.out_arguments.size() < entry.write_back.size())
        response.out_arguments.resize(entry.write_back.size());
      for (size_t i = 0; i < entry.write_back.size(); ++i) {
        if (entry.write_back[i] && !response.out_arguments[i] && i < count)
          response.out_arguments[i] = view.arguments[i];
      }
    }
  } catch (const std::exception& failure) {
    const std::string message = failure.what();
    response = make_error_response(message.empty() ? "runtime-method-exception"
                                                   : "runtime-method-exception:" + message);
  } catch (...) {
    response = make_error_response("runtime-method-exception");
  }
  report_capability_failure(reporting_, response, entry);
  return response;
}

}  // namespace pelmora77::module
