// The call interface between the language's engines and their runtime contexts: a request, its
// response and the context that answers it. The module context of a form or of the global module
// implements IRuntimeContext; the value layer only asks it for the presentation of an object
// handle when two run-time values cannot be ordered otherwise, and the interpreter reaches every
// name it does not declare through it (calls, object members, reads and writes of names).
//
// Promises: every operation other than `call` has a default body, so that a context answers only
// what it owns; the defaults answer "not handled" with "runtime-context-unhandled", false or
// nothing, and notifications do nothing. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value/runtime/runtime_value.h"

// The compiled-code records a context fills for the IR machine's banks; only the machine and the
// contexts that keep banks see them whole.
namespace pelmora77::module_ir {
struct PostingBoundState;
struct KnownMemberPlan;
struct BoundValue;
struct ValueOrigin;
}  // namespace pelmora77::module_ir

namespace pelmora77::module {

// Request kinds.
namespace request_kind {
inline constexpr int32_t create_object = 0;
inline constexpr int32_t global_name = 1;  // read or call of a global name
inline constexpr int32_t object_member = 2;
}  // namespace request_kind

// The code of a response that nobody handled.
inline constexpr std::string_view kRuntimeContextUnhandled = "runtime-context-unhandled";

// A caller's variable: its UTF-8 name and its value.
using NamedRuntimeValue = std::pair<std::string, RuntimeValue>;

struct RuntimeRequest {
  int32_t kind = request_kind::global_name;
  std::string name;    // UTF-8: the global name or the object type name
  std::string owner;   // UTF-8: the object's handle for a member request
  std::string member;  // UTF-8; "__set" with one argument assigns it to the name
  std::vector<RuntimeValue> arguments;
  bool assigns = false;   // a property assignment (indexed assignment uses the member "[]=")
  std::string call_site;  // describes the call site, copied from the caller's call view
  // One entry per argument: the variable passed, when the argument was a plain variable name.
  std::vector<std::optional<std::string>> argument_targets;
  bool result_expected = false;  // copied from the caller's call view, passed on unchanged
  // The caller's local values that the callee asked for: (folded name, value) pairs, the first
  // `snapshot_module_variable_count` of them module variables; the count is reset with them.
  std::vector<NamedRuntimeValue> snapshot_values;
  int32_t snapshot_module_variable_count = 0;
  bool snapshot_supplied = false;  // set on the repeated request that carries snapshot_values
  bool nested = false;             // the call is part of a larger expression
  std::string receiver_name;
};

struct RuntimeResponse {
  bool handled = false;
  bool ok = false;
  std::string code{kRuntimeContextUnhandled};  // "ok" on success, else an error code
  RuntimeValue value;
  // One entry per call argument; an engaged entry is written back to that argument.
  std::vector<std::optional<RuntimeValue>> out_arguments;
  bool out_arguments_set = false;  // out_arguments holds one entry per argument
  // Per argument: a written-back value may be dropped when the argument was no variable.
  std::vector<bool> optional_out_arguments;
  // Names of the caller's locals the callee needs; the caller repeats the call once with them.
  std::vector<std::string> snapshot_names;
  std::vector<std::string> response_notes;  // carried, copied and moved with the response

  bool out_argument_optional(size_t position) const {
    return position < optional_out_arguments.size() && optional_out_arguments[position];
  }
};

// A member call on an object handle, handed to IRuntimeContext::call_object_member.
struct MemberCallView {
  const RuntimeValue& receiver;
  std::string_view member;
  std::vector<RuntimeValue>& arguments;
  const std::vector<std::optional<std::string>>& argument_targets;
  std::string_view receiver_name;
  bool nested = false;
  bool assigns = false;  // a property assignment: the one argument is the value assigned
};

// A registered method of the method registry (group 1: the global functions). A compiled module
// hands its linked-call entries over in this form: first_mode the entry's version, second_mode its
// class (1 global function, 2 member), context the owner's type name, and the write and guard
// bytes of the entry.
struct RegisteredCallDescriptor {
  int32_t first_mode = 0;
  int32_t second_mode = 1;
  uint32_t owner_kind = 0;
  uint32_t member_id = 0;
  std::string russian_name;
  std::string english_name;
  std::string context;
  uint8_t write = 0;
  uint8_t guarded = 0;
};

// The type proof of one parameter, given to a compiled module from outside: the proof kind (0
// nothing proven) and the metadata object names the value may belong to.
struct ModuleArgumentTypeProof {
  uint32_t kind = 0;
  std::vector<std::string> names;
};

// What a direct call passes: the receiver (null for a global function), the positional arguments
// in place, and whether the caller uses the value.
struct DirectCallView {
  const RuntimeValue* receiver = nullptr;
  const RuntimeValue* arguments = nullptr;
  size_t argument_count = 0;
  bool value_wanted = false;
};

// A call site of a built-in linked once by a context (IRuntimeContext::link_registered_call) and
// then run without a name lookup: with a request, or straight on the caller's values. It answers
// only through the context that linked it; a refusal is "not handled".
class LinkedRuntimeCall {
 public:
  virtual ~LinkedRuntimeCall() = default;
  virtual bool bound_value(RuntimeValue& out) const = 0;
  virtual RuntimeResponse call(const void* context_identity,
                               const RuntimeRequest& request) const = 0;
  virtual RuntimeResponse call_direct(const void* context_identity,
                                      const DirectCallView& view) const = 0;
};

class IRuntimeContext {
 public:
  virtual ~IRuntimeContext() = default;
  virtual void call(RuntimeResponse& response, const RuntimeRequest& request) = 0;

  virtual void call_object_member(RuntimeResponse& response, const MemberCallView&) {
    response.handled = false;
    response.code = kRuntimeContextUnhandled;
  }
  virtual void call_registered(RuntimeResponse& response, const RegisteredCallDescriptor&,
                               const RuntimeRequest&) {
    response.handled = false;
    response.code = kRuntimeContextUnhandled;
  }
  // A link of the registered call, answering when called with this context as identity; empty
  // when the context links nothing (the caller then calls by name).
  virtual std::shared_ptr<const LinkedRuntimeCall> link_registered_call(
      const RegisteredCallDescriptor& /*descriptor*/) {
    return nullptr;
  }
  // Handled and ok when the context holds the name and could read it.
  virtual void read_value(RuntimeResponse& response, std::string_view name) {
    RuntimeRequest request;
    request.name = std::string(name);
    call(response, request);
  }
  // Handled and not ok: the context refused the write, and its code is the caller's error.
  virtual void write_value(RuntimeResponse& response, std::string_view name,
                           const RuntimeValue& value) {
    RuntimeRequest request;
    request.name = std::string(name);
    request.member = "__set";
    request.arguments.push_back(value);
    call(response, request);
  }
  // Whether the name is registered with the context (a global function, a constant).
  virtual bool has_symbol(std::string_view /*name*/) { return false; }
  // The outermost context of a chain of wrapping contexts.
  virtual IRuntimeContext* root_context() { return this; }
  virtual bool is_available() { return true; }
  // The context made this object handle and still holds its object.
  virtual bool holds_object(const RuntimeValue& /*value*/) { return false; }
  // 0 not answered, 1 resolved into `out`, 2 failed with `error`.
  virtual int32_t resolve_enumeration_value(std::string_view /*enumeration*/,
                                            std::string_view /*value_name*/, RuntimeValue& /*out*/,
                                            std::string& /*error*/) {
    return 0;
  }
  // Stores a module variable of the context; false when the context keeps none.
  virtual bool assign_variable(std::string_view /*name*/, const RuntimeValue& /*value*/) {
    return false;
  }
  virtual bool can_assign(std::string_view /*name*/) { return false; }
  virtual bool is_object_available(const RuntimeValue& /*value*/) { return true; }
  // Whether module variables of this run are written back as one list (assign_named_values).
  virtual bool enter_snapshot_scope() { return false; }
  virtual void leave_snapshot_scope(bool /*committed*/) {}
  virtual void assign_named_values(std::string_view /*owner*/,
                                   const std::vector<std::pair<std::string, RuntimeValue>>&) {}
  // Binds the epoch of a bank of compiled code (its slots emptied, a bank it owned made inactive,
  // a new one made unless it holds one it does not own); false when the context keeps no banks.
  // `error` is emptied first.
  virtual bool bind_object_epoch(module_ir::PostingBoundState& /*state*/, std::string& error) {
    error.clear();
    return false;
  }
  // Attaches the receiver to the bank for the given known members: its slot found or made, an
  // entry per member the context can answer, and the receiver's handle in `origin`; false with a
  // text (possibly empty) when it cannot.
  virtual bool resolve_known_member(const std::vector<module_ir::KnownMemberPlan>& /*members*/,
                                    const module_ir::BoundValue& /*receiver*/,
                                    module_ir::PostingBoundState& /*state*/,
                                    module_ir::ValueOrigin& /*origin*/, std::string& /*error*/) {
    return false;
  }
  // A failed or unhandled dispatch; `qualified_name` is the request name, "." and the member.
  virtual void report_runtime_error(std::string_view /*code*/,
                                    std::string_view /*qualified_name*/) {}
};

}  // namespace pelmora77::module
