// The context in which a predefined event procedure or an exported global method runs: it wraps
// the module's context for the time of the run, answers the return-status member itself and
// forwards everything else to its parent, marking the thread as running inside it.
//
// Promises: the status starts at 1 and only 0 or 1 (or a boolean) can be stored; a context made
// inside another one shares that context's status; the thread's current predefined context is
// restored after every forwarded call, also when the call throws. The parent must outlive the
// wrapper.
#pragma once

#include <cstdint>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

class PredefinedProcedureContext : public IRuntimeContext {
 public:
  explicit PredefinedProcedureContext(IRuntimeContext& parent);
  // A nested context: its own status starts at 1, but it stores into the enclosing status.
  PredefinedProcedureContext(IRuntimeContext& parent, PredefinedProcedureContext& enclosing);

  IRuntimeContext& parent() const { return *parent_; }
  int64_t return_status() const { return *return_status_target_; }
  int64_t* return_status_target() const { return return_status_target_; }

  void call(RuntimeResponse& response, const RuntimeRequest& request) override;
  void call_object_member(RuntimeResponse& response, const MemberCallView& view) override {
    parent_->call_object_member(response, view);
  }
  // A linked call of the return-status member is answered here too, as its call by name is.
  void call_registered(RuntimeResponse& response, const RegisteredCallDescriptor& descriptor,
                       const RuntimeRequest& request) override;
  void read_value(RuntimeResponse& response, std::string_view name) override {
    parent_->read_value(response, name);
  }
  void write_value(RuntimeResponse& response, std::string_view name,
                   const RuntimeValue& value) override {
    parent_->write_value(response, name, value);
  }
  bool has_symbol(std::string_view name) override { return parent_->has_symbol(name); }
  IRuntimeContext* root_context() override { return parent_->root_context(); }
  bool is_available() override { return parent_->is_available(); }
  bool holds_object(const RuntimeValue& value) override { return parent_->holds_object(value); }
  int32_t resolve_enumeration_value(std::string_view enumeration, std::string_view value_name,
                                    RuntimeValue& out, std::string& error) override {
    return parent_->resolve_enumeration_value(enumeration, value_name, out, error);
  }
  bool can_assign(std::string_view name) override { return parent_->can_assign(name); }
  bool is_object_available(const RuntimeValue&) override { return true; }
  bool enter_snapshot_scope() override { return false; }
  bool assign_variable(std::string_view, const RuntimeValue&) override { return false; }

 private:
  bool answers_return_status(const RuntimeRequest& request) const;

  IRuntimeContext* parent_;
  int64_t return_status_ = 1;
  int64_t* return_status_target_;
};

}  // namespace pelmora77::module
