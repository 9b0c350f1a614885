// The module events of a card and the calls into its form module. Every event passes through
// create_card_context: on first use it builds the card's module runtime and prepares the module
// (the initializer once, the prepared source module, the compiled program when it compiles); on
// every use it binds the caller's named values, snapshots the form, runs the procedure on the
// compiled program or the source interpreter, and keeps the changes or rolls the form back. The
// logical open runs "ВводНового" for a new object, then "ПриОткрытии", and closes the card when
// either refuses.
//
// Promises: a module without the event procedure behaves as if the event succeeded; a failed
// event leaves the form (controls, lines, module variables) as it was before the event when the
// object's stored data did not change meanwhile; the thread's view-mode flag is restored on every
// exit. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profiling/phase_scope.h"
#include "core/value/runtime/runtime_call.h"
#include "forms/module/card_context.h"
#include "language/source/source_module_program.h"

namespace pelmora77::forms {

// The form state taken before an event and written back when the event fails.
struct CardFormSnapshot {
  std::vector<CardField> header_fields;
  std::vector<CardLine> rows;
  CardLine pending_line;
  bool pending_line_present = false;
  std::string selected_line_identity;
  std::string current_row_key;
  int32_t current_row_index = 0;
  bool current_row_valid = false;
  ApplicationCardContext::FormState form;
  module::VariableMap named_values;
  bool modified = false;
  uint64_t data_revision = 0;
};

CardFormSnapshot take_card_form_snapshot(const ApplicationCardContext& card);
void restore_card_form_state(ApplicationCardContext& card, const CardFormSnapshot& snapshot);

// What an event reports beside its flag.
struct CardEventOutcome {
  std::string code;
  module::ExecutionOutcome execution;
};

// Runs one event procedure of the card's module. `context` overrides the runtime context the
// procedure runs in (the executor's predefined-procedure context). True when the event ran
// successfully, was not defined, or was not to be run.
bool create_card_context(ApplicationCardContext& card, std::string_view event,
                         std::vector<module::RuntimeValue> arguments,
                         std::vector<module::RuntimeValue>* arguments_after = nullptr,
                         module::IRuntimeContext* context = nullptr, std::string* error = nullptr,
                         CardEventOutcome* outcome = nullptr,
                         const std::vector<module::NamedRuntimeValue>* named_values = nullptr);

// Keeps the runtime API answering while module code of a form event runs: the scope becomes the
// thread's progress observer when the thread has none, and every stage and heartbeat polls the
// API (the poll itself runs at most every 25 ms and never re-entrantly).
class UiRuntimeDiagnosticScope : public profiling::OperationProgressObserver {
 public:
  explicit UiRuntimeDiagnosticScope(std::function<void()> poll);
  ~UiRuntimeDiagnosticScope() override;
  UiRuntimeDiagnosticScope(const UiRuntimeDiagnosticScope&) = delete;
  UiRuntimeDiagnosticScope& operator=(const UiRuntimeDiagnosticScope&) = delete;

  void begin_operation(const char* stage) override;
  void heartbeat() override;
  bool installed() const { return installed_; }

 private:
  std::function<void()> poll_;
  bool installed_ = false;
  std::string stage_;
};

// The logical opening of a card, once per card.
void run_card_logical_open(ApplicationCardContext& card);

// One call into the card's form module.
struct CardModuleCall {
  module::IRuntimeContext* context = nullptr;  // overrides the card's module runtime
  ApplicationCardContext* card = nullptr;
  bool as_function = false;
  std::string procedure;
  std::vector<module::RuntimeValue>* arguments = nullptr;  // by-reference results come back
};

// Runs the call on the compiled program or the source interpreter, by the thread's executor mode.
module::ExecutionOutcome run_card_module_event(const CardModuleCall& call);
// Copies the program's module variables into the context, or into the map where it declines.
void copy_back_module_variables(const module_ir::ModuleProgram& program,
                                module::IRuntimeContext* context, module::VariableMap& target,
                                module::VariableMap* second);
// Sets one module variable from a form control; false when the compiled program lacks it.
bool set_form_module_variable(ApplicationCardContext& card, std::u16string_view name,
                              const module::RuntimeValue& value);

// The procedure call of the card's expression evaluation: a procedure of the card's module by
// name; each failure is kept in `failure` (when given). "procedure-not-found" for a name the
// module does not export and for a missing card.
module::ExecutionOutcome call_card_procedure_for_expression(
    ApplicationCardContext* card, module::ExecutionOutcome* failure, std::string_view name,
    std::vector<module::RuntimeValue> arguments);

struct QueryParameterResolution {
  module::RuntimeValue value;
  std::string source;
  bool found = false;
};
// Answers a query parameter from the card's header fields, then its module variables.
QueryParameterResolution resolve_card_query_parameter(ApplicationCardContext& card,
                                                      std::u16string_view name);

}  // namespace pelmora77::forms
