// Module program state: loading, module-variable frames and the seeded, written-back run.
#include "language/source/source_module_program.h"

#include "core/profiling/phase_span.h"
#include "language/source/executor.h"
#include "language/source/named_value_table.h"
#include "language/source/run_state.h"

namespace pelmora77::module {

namespace {

struct VariableFrame {
  NamedValueTable table;
  const PreparedTextModule* module = nullptr;
  SharedPreparedModule holder;
  bool busy = false;
};

// Frames live in a thread-local pool: a run takes the first free frame of its module, so a
// nested run of the same module gets its own.
VariableFrame& acquire_frame(const SharedPreparedModule& module) {
  thread_local std::vector<std::unique_ptr<VariableFrame>> pool;
  VariableFrame* chosen = nullptr;
  for (auto& frame : pool) {
    if (frame->module == module.get() && !frame->busy) {
      chosen = frame.get();
      break;
    }
  }
  if (!chosen) {
    pool.push_back(std::make_unique<VariableFrame>());
    chosen = pool.back().get();
  }
  chosen->module = module.get();
  chosen->holder = module;
  chosen->busy = true;
  chosen->table.clear();
  chosen->table.reserve(module->module_variable_slots.size());
  return *chosen;
}

}  // namespace

bool SourceModuleProgram::load(std::string_view text) {
  auto state = std::make_shared<State>();
  state->module = prepare_text_module(text);
  state_ = std::move(state);
  return true;
}

bool SourceModuleProgram::load(std::string_view text, std::string_view companion_text) {
  auto state = std::make_shared<State>();
  state->module = prepare_text_module(text, companion_text);
  state_ = std::move(state);
  return true;
}

bool SourceModuleProgram::has_companion_text() const {
  return state_ && state_->module && !state_->module->initialization_name.empty();
}

ExecutionOutcome SourceModuleProgram::synchronize(const SharedPreparedModule& module,
                                                  std::string_view procedure,
                                                  const std::vector<RuntimeValue>* arguments,
                                                  std::vector<RuntimeValue>* by_reference,
                                                  IRuntimeContext* context) {
  ExecutionOutcome outcome;
  if (!module) {
    outcome.code = "source-module-program-unloaded";
    return outcome;
  }
  enter_execution_scope();
  struct Leave {
    ~Leave() { leave_execution_scope(); }
  } leave;
  const bool scoped = context && context->enter_snapshot_scope();
  std::vector<RuntimeValue> local_by_reference;
  if (by_reference && arguments) local_by_reference = *arguments;

  profiling::PhaseSpan seed("module.seed");
  VariableFrame& frame = acquire_frame(module);
  struct Release {
    VariableFrame& frame;
    ~Release() {
      frame.busy = false;
      frame.holder.reset();
    }
  } release{frame};
  const auto footprint = module->footprint_index.find(fold(procedure));
  const std::vector<std::string>* names = &module->module_variable_slots;
  std::vector<ModuleArray> arrays = module->arrays;
  if (footprint != module->footprint_index.end()) {
    names = &footprint->second->slots;
    arrays = footprint->second->arrays;
  }
  for (const std::string& name : *names) {
    RuntimeValue value;
    if (context) {
      RuntimeResponse response;
      context->read_value(response, name);
      if (response.handled && response.ok && context->is_object_available(response.value))
        value = std::move(response.value);
    }
    frame.table.append(name, std::move(value));
  }
  for (const ModuleArray& array : arrays)
    frame.table.declare_array(array.name, array.first, array.count);
  seed.finish();

  profiling::PhaseSpan body("module.body");
  SourceExecution run;
  run.module = module.get();
  run.name = procedure;
  run.arguments = arguments;
  run.context = context;
  run.by_reference = by_reference ? &local_by_reference : nullptr;
  run.module_variables = &frame.table;
  SourceProcedureResult result = execute_source_procedure(run);
  body.finish();

  profiling::PhaseSpan sync("module.sync");
  if (result.code == "ok") {
    if (context && frame.table.size() > 0) {
      if (scoped) {
        std::vector<std::pair<std::string, RuntimeValue>> values;
        for (size_t i = 0; i < frame.table.size(); ++i) {
          const auto slot = static_cast<int32_t>(i);
          const bool available = context->is_object_available(frame.table.value(slot));
          values.emplace_back(frame.table.name(slot),
                              available ? frame.table.value(slot) : RuntimeValue());
        }
        context->assign_named_values({}, values);
      } else {
        // A refused write-back would otherwise lose the module variable silently.
        for (size_t i = 0; i < frame.table.size() && result.code == "ok"; ++i) {
          const auto slot = static_cast<int32_t>(i);
          if (!context->is_object_available(frame.table.value(slot))) continue;
          RuntimeResponse response;
          context->write_value(response, frame.table.name(slot), frame.table.value(slot));
          if (response.handled && !response.ok) {
            result.code =
                response.code.empty() ? "module-variable-write-back-failed" : response.code;
            result.value = RuntimeValue();
          }
        }
      }
    }
  }
  // Only now is the run known to succeed: a refused module-variable write fails it, and a failed
  // run hands no by-reference results back.
  if (result.code == "ok" && by_reference) *by_reference = std::move(local_by_reference);
  if (scoped) context->leave_snapshot_scope(result.code == "ok");
  outcome.code = std::move(result.code);
  outcome.value = std::move(result.value);
  outcome.executed = result.executed;
  outcome.line = result.line;
  outcome.line_flag = result.line_flag;
  outcome.entry_signature = result.entry_signature;
  return outcome;
}

ExecutionOutcome SourceModuleProgram::run_procedure(std::string_view procedure,
                                                    std::vector<RuntimeValue>& arguments,
                                                    IRuntimeContext* context) const {
  std::vector<RuntimeValue> results;
  ExecutionOutcome outcome = synchronize(module(), procedure, &arguments, &results, context);
  if (outcome.code == "ok") arguments = std::move(results);
  return outcome;
}

ExecutionOutcome SourceModuleProgram::run_procedure_without_writeback(
    std::string_view procedure, const std::vector<RuntimeValue>& arguments,
    IRuntimeContext* context) const {
  return synchronize(module(), procedure, &arguments, nullptr, context);
}

ExecutionOutcome SourceModuleProgram::run_initialization(IRuntimeContext* context) const {
  if (!has_companion_text()) {
    ExecutionOutcome outcome;
    outcome.code = "source-module-initializer-unavailable";
    return outcome;
  }
  const std::vector<RuntimeValue> none;
  return synchronize(module(), state_->module->initialization_name, &none, nullptr, context);
}

std::string_view SourceModuleProgram::source_text() const {
  const SharedPreparedModule prepared = module();
  return prepared ? std::string_view(prepared->source_text) : std::string_view();
}

bool SourceModuleProgram::is_function(std::string_view name) const {
  const SharedPreparedModule prepared = module();
  if (!prepared) return false;
  const std::string folded = fold(name);
  if (folded.empty()) return false;
  // The header with a body when there is one: a forward header stands for the same procedure.
  uint32_t header = 0;
  if (const auto entry = prepared->entry_points.find(folded);
      entry != prepared->entry_points.end()) {
    header = entry->second;
  } else if (const auto any = prepared->procedures.find(folded);
             any != prepared->procedures.end()) {
    header = any->second;
  } else {
    return false;
  }
  if (header >= prepared->statements.size()) return false;
  const std::string_view text = trim_blanks_view(prepared->statements[header]);
  static constexpr std::string_view kFunction = "Функция ";
  return text.size() > 14 && text.substr(0, kFunction.size()) == kFunction;
}

bool has_local_symbol(const SourceModuleProgram& program, std::string_view name, int32_t table) {
  const SharedPreparedModule prepared = program.module();
  if (!prepared) return false;
  const std::string folded = fold(name);
  if (folded.empty()) return false;
  switch (table) {
    case local_symbol_table::exports:
      return prepared->exports.count(folded) != 0;
    case local_symbol_table::entry_points:
      return prepared->entry_points.count(folded) != 0;
    default:
      return false;
  }
}

ExecutionOutcome run_source_text_procedure_with_writeback(std::string_view text,
                                                          std::string_view procedure,
                                                          std::vector<RuntimeValue>& arguments,
                                                          IRuntimeContext* context) {
  const SourceModuleProgram program(text);
  return program.run_procedure(procedure, arguments, context);
}

ExecutionOutcome run_source_text_procedure(std::string_view text, std::string_view procedure,
                                           const std::vector<RuntimeValue>* arguments,
                                           IRuntimeContext* context) {
  const SourceModuleProgram program(text);
  return program.run(procedure, arguments, nullptr, context);
}

}  // namespace pelmora77::module
