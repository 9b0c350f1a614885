#include "language/ir/module_program.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>

#include "core/text/lower_hex.h"
#include "core/text/text.h"
#include "language/ir/compiled_module_cache.h"
#include "language/ir/ir_decoder.h"
#include "language/ir/module_machine.h"
#include "language/source/run_state.h"
#include "platform/sha256.h"

namespace pelmora77::module_ir {

namespace {

std::string digest_of(const char* source, size_t length) {
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(source), length, digest) !=
      platform::Sha256Status::ok)
    return {};
  return text::to_lower_hex(digest.data(), digest.size());
}

}  // namespace

bool prepare_interprocedural_types(const char* source, size_t length, std::string_view context_name,
                                   const CompilerDescriptor& compiler, ModuleIdentity* identity,
                                   std::string* status) {
  *identity = ModuleIdentity();
  if (!compiler.usable()) {
    *status = "module-ir-compiler-not-found";
    return false;
  }
  identity->source_digest = digest_of(source, length);
  identity->key = identity->source_digest + ":" + std::to_string(context_name.size()) + ":" +
                  std::string(context_name) + ":" + compiler.compiler_fingerprint + ":" +
                  kBindingTag;
  *status = "ok";
  return true;
}

bool ModuleProgram::install_module(std::string source_text, SharedModule compiled,
                                   std::string* error) {
  procedure_index.clear();
  variables.clear();
  variable_index.clear();
  if (!compiled || !compiled->ready ||
      compiled->source_digest != digest_of(source_text.data(), source_text.size()) ||
      compiled->source_length != source_text.size()) {
    source.clear();
    module.reset();
    *error = "module-ir-compiled-identity-mismatch";
    return false;
  }
  source = std::move(source_text);
  module = std::move(compiled);
  if (module->linked_shape)
    procedure_index = module->linked_shape->procedure_index;
  else
    build_procedure_index(procedure_index, *module);
  variables.resize(module->module_variables.size());
  for (size_t i = 0; i < module->module_variables.size(); ++i)
    variable_index.emplace(text::utf8_copy_or_empty(module->module_variables[i]),
                           static_cast<uint32_t>(i));
  error->clear();
  return true;
}

bool ModuleProgram::load_source(std::string source_text, std::string_view module_name,
                                std::string* error) {
  SharedModule compiled;
  if (!load_module_for_program(source_text.data(), source_text.size(), module_name, &compiled,
                               nullptr, error)) {
    source.clear();
    module.reset();
    return false;
  }
  return install_module(std::move(source_text), std::move(compiled), error);
}

bool ModuleProgram::load(std::string source_text, const std::string& ir, std::string_view key,
                         std::string* error) {
  if (ir.empty()) return load_source(std::move(source_text), key, error);
  auto decoded = std::make_shared<Module>();
  std::string status;
  if (!decode_module(reinterpret_cast<const uint8_t*>(ir.data()), ir.size(),
                     digest_of(source_text.data(), source_text.size()), source_text.size(),
                     *decoded, status)) {
    source.clear();
    module.reset();
    procedure_index.clear();
    variables.clear();
    variable_index.clear();
    *error = status;
    return false;
  }
  return install_module(std::move(source_text), std::move(decoded), error);
}

std::shared_ptr<ModuleProgram> ModuleProgram::load_template(const ModuleProgram& loaded_template,
                                                            uint32_t, std::string* error) {
  if (!loaded_template.module || !loaded_template.module->ready) {
    if (error != nullptr) *error = "module-ir-not-loaded";
    return nullptr;
  }
  auto program = std::make_shared<ModuleProgram>();
  program->source = loaded_template.source;
  program->module = loaded_template.module;
  program->procedure_index = loaded_template.procedure_index;
  program->variable_index = loaded_template.variable_index;
  program->variables.resize(loaded_template.module->module_variables.size());
  program->label = loaded_template.label;
  if (error != nullptr) error->clear();
  return program;
}

const module::RuntimeValue* ModuleProgram::find_variable(std::string_view name) const {
  // Looked up once per variable access: the key is folded into this thread's one buffer.
  thread_local std::string key;
  text::utf8_fold_into(name, key);
  const auto found = variable_index.find(key);
  if (found == variable_index.end()) return nullptr;
  const std::vector<module::RuntimeValue>& table =
      active_variables != nullptr ? *active_variables : variables;
  return found->second < table.size() ? &table[found->second] : nullptr;
}

namespace {

module::ExecutionOutcome outcome_of(std::string code) {
  module::ExecutionOutcome outcome;
  outcome.code = std::move(code);
  return outcome;
}

// Object values the context no longer holds become undefined.
void drop_unavailable_values(std::vector<module::RuntimeValue>& table,
                             module::IRuntimeContext* context) {
  if (context == nullptr) return;
  for (module::RuntimeValue& value : table)
    if (!context->is_object_available(value)) value = module::RuntimeValue();
}

// The context's current values of the names it can assign.
void import_context_values(std::vector<module::RuntimeValue>& table,
                           const std::vector<std::string>& names,
                           module::IRuntimeContext* context) {
  if (context == nullptr) return;
  for (size_t i = 0; i < table.size() && i < names.size(); ++i) {
    if (!context->can_assign(names[i])) continue;
    module::RuntimeResponse response;
    context->read_value(response, names[i]);
    if (!response.handled || !response.ok) continue;
    table[i] = context->is_object_available(response.value) ? std::move(response.value)
                                                            : module::RuntimeValue();
  }
}

std::string bad_allocation_text(const ModuleMachine& machine, uint32_t method) {
  const uint32_t depth = std::min<uint32_t>(machine.depth, kMachineDepths - 1);
  const DepthState& state = machine.depths[depth];
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "module-ir-bad-allocation;module=0;method=%u;pc=0;depth=%u;steps=%u;"
                "arguments=%zu;operands=%zu;handles=0;modules=1;outgoing=0;undo=%zu;stage=%s",
                method, depth, machine.steps, state.arguments.size(), state.operands.size(),
                machine.undo.size(), machine.stage != nullptr ? machine.stage : "unknown");
  return buffer;
}

}  // namespace

module::ExecutionOutcome ModuleProgram::run_procedure(
    std::string_view name, const std::vector<module::RuntimeValue>& arguments,
    module::IRuntimeContext* context) {
  if (!module || !module->ready) return outcome_of("module-ir-not-loaded");
  const auto found = procedure_index.find(text::utf8_copy_or_empty(name));
  if (found == procedure_index.end()) return outcome_of("procedure-not-found");
  return run_method(found->second.id, arguments, context);
}

module::ExecutionOutcome ModuleProgram::run_procedure_by_reference(
    std::string_view name, std::vector<module::RuntimeValue>& arguments,
    module::IRuntimeContext* context) {
  if (!module || !module->ready) return outcome_of("module-ir-not-loaded");
  const auto found = procedure_index.find(text::utf8_copy_or_empty(name));
  if (found == procedure_index.end()) return outcome_of("procedure-not-found");
  return run_method_by_reference(found->second.id, arguments, context);
}

bool ModuleProgram::runs_on_machine(std::string_view name) const {
  if (!module || !module->ready) return false;
  const auto found = procedure_index.find(text::utf8_copy_or_empty(name));
  if (found == procedure_index.end() || !found->second.runnable) return false;
  for (const Procedure& procedure : module->procedures) {
    if (!procedure.lowered) continue;
    for (const BoundStatement& record : procedure.bound_program) {
      if (record.statement_class != statement_class::expression_step) continue;
      if (!machine_runs_opcode(record.opcode)) return false;
    }
  }
  return true;
}

module::ExecutionOutcome ModuleProgram::run_method(
    uint32_t method, const std::vector<module::RuntimeValue>& arguments,
    module::IRuntimeContext* context) {
  if (!module || !module->ready || find_procedure_by_id(*module, method) == nullptr)
    return outcome_of("procedure-not-found");
  return run_on_thread_machine(method, arguments, context, nullptr);
}

module::ExecutionOutcome ModuleProgram::run_method_by_reference(
    uint32_t method, std::vector<module::RuntimeValue>& arguments,
    module::IRuntimeContext* context) {
  if (!module || !module->ready || find_procedure_by_id(*module, method) == nullptr)
    return outcome_of("procedure-not-found");
  return run_on_thread_machine(method, arguments, context, &arguments);
}

module::ExecutionOutcome ModuleProgram::run_on_thread_machine(
    uint32_t method, const std::vector<module::RuntimeValue>& arguments,
    module::IRuntimeContext* context, std::vector<module::RuntimeValue>* by_reference) {
  module::enter_execution_scope();
  struct Leave {
    ~Leave() { module::leave_execution_scope(); }
  } leave;
  // The first run on the thread makes the machine; runs inside it continue on it.
  ModuleMachine* machine = current_machine();
  std::unique_ptr<ModuleMachine> owned;
  std::optional<CurrentMachineScope> installed;
  const bool nested = machine != nullptr;
  if (!nested) {
    owned = std::make_unique<ModuleMachine>();
    machine = owned.get();
    installed.emplace(machine);
  }
  const uint32_t depth = nested ? machine->depth + 1 : 0;
  if (std::find(machine->kept_modules.begin(), machine->kept_modules.end(), module) ==
      machine->kept_modules.end())
    machine->kept_modules.push_back(module);
  // Module code works on a snapshot that replaces the variables only when the run succeeds.
  SharedModule held = module;
  std::vector<module::RuntimeValue>* outer = active_variables;
  module::IRuntimeContext* root = context != nullptr ? context->root_context() : nullptr;
  std::vector<module::RuntimeValue> snapshot = outer != nullptr ? *outer : variables;
  if (outer == nullptr) {
    drop_unavailable_values(snapshot, root);
    import_context_values(snapshot, held->module_variables, context);
    if (root != nullptr) root->enter_snapshot_scope();
  }
  active_variables = &snapshot;
  struct Restore {
    ModuleProgram& program;
    std::vector<module::RuntimeValue>* outer;
    ~Restore() { program.active_variables = outer; }
  } restore{*this, outer};

  std::vector<module::RuntimeValue> out_values;
  std::vector<uint8_t> out_assigned;
  MethodCall call;
  call.module = held.get();
  call.method = method;
  call.arguments = arguments.data();
  call.argument_count = arguments.size();
  call.context = context;
  call.machine = machine;
  call.depth = depth;
  call.variables = &snapshot;
  call.source = &source;
  if (by_reference != nullptr) {
    call.out_values = &out_values;
    call.out_assigned = &out_assigned;
  }
  module::ExecutionOutcome outcome;
  // A nested run is transient: the banks it makes go when it ends, so that no bank outlives the
  // context it was made for.
  const size_t banks = machine->banks.size();
  if (nested) machine->open_checkpoint();
  try {
    outcome = execute_method(call);
  } catch (const std::bad_alloc&) {
    outcome = outcome_of(bad_allocation_text(*machine, method));
    outcome.executed = static_cast<int32_t>(machine->steps);
  }
  const bool ok = outcome.code == "ok";
  if (nested) {
    if (ok)
      machine->commit_checkpoint();
    else
      machine->rollback_checkpoint();
    // The snapshot goes away below: nothing may restore into it later.
    machine->forget_table(&snapshot);
    machine->release_banks(banks);
  }
  active_variables = outer;
  if (ok) {
    if (outer != nullptr) {
      *outer = std::move(snapshot);
    } else {
      drop_unavailable_values(snapshot, root);
      variables = std::move(snapshot);
      if (root != nullptr && !owner_name.empty()) {
        std::vector<std::pair<std::string, module::RuntimeValue>> pairs;
        pairs.reserve(variables.size());
        for (size_t i = 0; i < variables.size() && i < held->module_variables.size(); ++i)
          pairs.emplace_back(held->module_variables[i], variables[i]);
        root->assign_named_values(owner_name, pairs);
      }
    }
    if (by_reference != nullptr) *by_reference = std::move(out_values);
  }
  if (outer == nullptr && root != nullptr) root->leave_snapshot_scope(ok);
  outcome.detail.reset();
  return outcome;
}

}  // namespace pelmora77::module_ir
