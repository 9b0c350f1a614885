// The IR machine: the state of a run of compiled module code on one thread (a workspace per call
// depth with its locals, operand stack and try handlers, the step counter, the text a try
// handler caught and the undo log of module variables with its checkpoints), the thread's current
// machine, and the method executor that runs a procedure's bound program on it.
//
// Promises: a machine belongs to the thread that made it and is never locked; a run nested in a
// run on the same thread uses the same machine, so steps and depths continue; each depth's
// workspace keeps its capacity between calls. The executor reports every failure as an outcome
// with a kebab-case code and the statement's line; nothing throws other than running out of
// memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "language/ir/module.h"
#include "language/ir/posting_bound.h"
#include "language/source/source_module_program.h"

namespace pelmora77::module_ir {

inline constexpr uint32_t kMachineDepths = 17;  // call depths 0 to 16
inline constexpr uint32_t kMachineStatementLimit = 10000000;

// The first change of one module variable since the innermost checkpoint opened.
struct UndoEntry {
  std::vector<module::RuntimeValue>* table = nullptr;
  uint32_t index = 0;
  module::RuntimeValue previous;
};

// An error a try handler caught: its text is what ОписаниеОшибки answers while the handler's
// records [start, end) run.
struct CaughtError {
  uint32_t start = 0;
  uint32_t end = 0;
  std::string text;
};

struct DepthState {
  std::vector<module::RuntimeValue> locals;
  std::vector<uint8_t> assigned;
  std::vector<module::RuntimeValue> operands;
  std::vector<uint32_t> handlers;  // handler records of the open try blocks, innermost last
  std::vector<CaughtError> caught;
  std::string last_caught;                      // the error this depth's handlers caught last
  std::vector<module::RuntimeValue> arguments;  // the arguments of a call this depth makes
  // What the method at this depth handed back to its caller: the arguments with its assigned
  // by-reference parameters, and which those are.
  std::vector<module::RuntimeValue> written_back;
  std::vector<uint8_t> written_assigned;
};

// What the machine works out once per procedure it runs: the nodes that are receivers of a member
// access, and the groups of records it runs as one step when their operands are integers (a
// comparison of two values with its branch, arithmetic of two values into a local, a copy into a
// local), keyed by the group's first record.
struct ProcedurePlan {
  std::vector<uint8_t> receivers;
  std::vector<uint8_t> fused;  // fusion kind per record, 0 none
};

// The link of one static enumeration value, made once per bank: 1 linked (value set), 3 failed
// (error set).
struct EnumerationLink {
  uint8_t state = 0;
  module::RuntimeValue value;
  std::string error;
};

// The link of one registered call (an entry of the module's linked-call table) through a bank's
// context: 0 linking, 1 linked, 2 the context links nothing, 3 invalid (error set).
struct RegisteredBinding {
  uint8_t state = 0;
  std::shared_ptr<const module::LinkedRuntimeCall> linked_call;
  std::optional<module::RuntimeValue> bound_value;
  std::string error;
};

// One module bound to one runtime context on the machine: what it resolved through that context
// once (registered-call links, the posting-bound state with the epoch the root of the context
// chain made, static enumeration links), failures included, for as long as the bank lives.
struct ModuleBank {
  const Module* module = nullptr;
  module::IRuntimeContext* context = nullptr;
  PostingBoundState posting;
  std::unordered_map<uint32_t, RegisteredBinding> registered;
  std::unordered_map<uint32_t, EnumerationLink> enumeration_values;

  ModuleBank() = default;
  ModuleBank(const ModuleBank&) = delete;
  ModuleBank& operator=(const ModuleBank&) = delete;
  // A bank's own epoch dies with it: handles issued under it no longer pass the checks.
  ~ModuleBank();
};

// Prepares a new bank: the root of its context binds its epoch; without one (no context, or a
// context that keeps no banks) a module with known members keeps "posting-bound-bank-unavailable".
void prepare_bank(ModuleBank& bank);

// The bank's link of registered-call slot `slot`, made on first use; null while it is being made
// further up the stack (with "module-ir-binding-reentry;kind=registered;slot=N" in `error`).
RegisteredBinding* find_registered_binding(ModuleBank& bank, uint32_t slot, std::string& error);

class ModuleMachine {
 public:
  uint32_t steps = 0;
  uint32_t ticks = 0;
  const char* stage = "idle";
  std::string last_error;
  std::array<DepthState, kMachineDepths> depths;
  uint32_t depth = 0;
  uint32_t error_line = 0;
  uint32_t error_column = 0;
  std::vector<UndoEntry> undo;
  std::vector<uint32_t> checkpoints;
  // Whether the context takes assignments of a name the procedure does not declare; asked once
  // per machine and name.
  std::unordered_map<std::string, bool> assignable;
  // Plans of the procedures run on this machine; the modules they belong to are kept alive
  // with it, so that no plan outlives its procedure.
  std::unordered_map<const Procedure*, ProcedurePlan> plans;
  std::vector<SharedModule> kept_modules;
  const Procedure* last_planned = nullptr;  // the plan asked for last (map nodes stay put)
  const ProcedurePlan* last_plan = nullptr;
  // Banks in the order they were made; a run nested in another drops the banks it added.
  std::vector<std::unique_ptr<ModuleBank>> banks;

  // The bank of the module under the context, made and prepared on first use.
  ModuleBank& bank_for(const Module& module, module::IRuntimeContext* context);
  // Destroys the banks made after the first `kept`.
  void release_banks(size_t kept);

  const ProcedurePlan& plan_of(const Procedure& procedure);

  // Checkpoints guard module variables around a call: rolled back when it fails.
  void open_checkpoint();
  void commit_checkpoint();
  void rollback_checkpoint();
  // Assigns table[index], recording the value before the first change since the innermost
  // checkpoint opened.
  void assign_with_undo(std::vector<module::RuntimeValue>& table, uint32_t index,
                        module::RuntimeValue value);
  // Drops the undo entries of a table that is going away.
  void forget_table(const std::vector<module::RuntimeValue>* table);
};

// The machine of the run active on this thread, or null.
ModuleMachine* current_machine();

// Makes the thread's current machine the given one for its lifetime.
class CurrentMachineScope {
 public:
  explicit CurrentMachineScope(ModuleMachine* machine);
  ~CurrentMachineScope();
  CurrentMachineScope(const CurrentMachineScope&) = delete;
  CurrentMachineScope& operator=(const CurrentMachineScope&) = delete;

 private:
  ModuleMachine* previous_;
};

// One activation of a procedure of a bound module.
struct MethodCall {
  const Module* module = nullptr;
  uint32_t method = 0;
  const module::RuntimeValue* arguments = nullptr;
  size_t argument_count = 0;
  module::IRuntimeContext* context = nullptr;
  ModuleMachine* machine = nullptr;
  uint32_t depth = 0;
  std::vector<module::RuntimeValue>* variables = nullptr;  // the module variables in use
  const std::string* source = nullptr;                     // the module text, for error texts
  // When given: the arguments after the call, with the by-reference parameters the method
  // assigned replaced by their values, and which of them it assigned.
  std::vector<module::RuntimeValue>* out_values = nullptr;
  std::vector<uint8_t>* out_assigned = nullptr;
};

module::ExecutionOutcome execute_method(const MethodCall& call);

// Whether the executor runs this class-0 operation (the rest fail
// "module-ir-operation-unsupported").
bool machine_runs_opcode(uint8_t op);

}  // namespace pelmora77::module_ir
