// Linked calls: a call site of a built-in resolved once against a sealed registry and then run
// without any name lookup, either with a request (`call`) or straight on the caller's values
// (`call_direct`, no request built). Which built-ins may be linked is fixed by the two static
// tables of language/source/linked_functions.h: twelve global functions and 49 object members.
//
// Promises: a link is immutable and shared; it answers only through the context that made it;
// every refusal is "runtime-context-unhandled" with handled = false so that the caller falls back
// to the ordinary named call; failures inside the entry are the registry envelope's codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/value/runtime/runtime_call.h"
#include "runtime/registry/runtime_method_registry.h"

namespace pelmora77::module {

// The call forms a link is made for.
namespace linked_form {
inline constexpr int32_t global_function = 0;
inline constexpr int32_t object_member = 1;
}  // namespace linked_form

// Handed to a direct handler beside the view.
struct LinkedDirectContext {
  int32_t form = linked_form::global_function;
  std::string_view object_type;
  std::string_view member;
  const RuntimeValue* receiver = nullptr;  // the bound receiver when the link has one
  IRuntimeContext* context = nullptr;      // where failures are reported
};

class RegistryLinkedRuntimeCall final : public LinkedRuntimeCall {
 public:
  RegistryLinkedRuntimeCall(const void* identity, IRuntimeContext* reporting,
                            IRuntimeContext* capability_context,
                            RuntimeMethodRegistry::LinkTarget target, int32_t form,
                            std::string object_type, std::string member,
                            std::optional<RuntimeValue> bound_receiver);

  bool bound_value(RuntimeValue& out) const override;
  RuntimeResponse call(const void* context_identity, const RuntimeRequest& request) const override;
  RuntimeResponse call_direct(const void* context_identity,
                              const DirectCallView& view) const override;

 private:
  const void* identity_;
  IRuntimeContext* reporting_;
  IRuntimeContext* capability_context_;  // null: the capability test was settled when linking
  RuntimeMethodRegistry::LinkTarget target_;
  int32_t form_;
  std::string object_type_;
  std::string member_;
  std::optional<RuntimeValue> bound_receiver_;
};

// The direct handler that always answers "capability-unavailable".
RuntimeResponse capability_unavailable_direct_handler(const DirectCallView&,
                                                      const LinkedDirectContext&);

}  // namespace pelmora77::module
