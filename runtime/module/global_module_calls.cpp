// Global module procedure calls: the choice between the compiled program and the source
// interpreter, and keeping the session's global variables in step with the compiled program.
#include <utility>

#include "core/text/text.h"
#include "language/ir/module_program.h"
#include "runtime/module/global_module.h"
#include "runtime/module/thread_markers.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

namespace {

bool compiled_has_procedure(const module_ir::ModuleProgram& program, std::string_view name) {
  return program.runs_on_machine(name);
}

void assign_compiled_variable(module_ir::ModuleProgram& program, const std::string& name,
                              const RuntimeValue& value) {
  const auto found = program.variable_index.find(text::utf8_fold_case(name));
  if (found == program.variable_index.end() || found->second >= program.variables.size()) return;
  program.variables[found->second] = value;
}

}  // namespace

ExecutionOutcome call_global_module_procedure(IRuntimeContext& context,
                                              std::shared_ptr<RuntimeSessionState>& session,
                                              std::string_view fallback_text,
                                              std::string_view procedure,
                                              std::vector<RuntimeValue>& arguments) {
  ExecutionOutcome outcome;
  if (!session) {
    outcome.code = "global-module-session-unavailable";
    return outcome;
  }
  const int32_t mode = module_executor_mode();
  std::shared_ptr<module_ir::ModuleProgram> compiled;
  std::shared_ptr<SourceModuleProgram> source;
  std::string text;
  bool compiled_route = false;
  std::vector<std::pair<std::string, RuntimeValue>> snapshot;
  {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    compiled = session->global_program;
    source = session->source_program;
    compiled_route =
        mode != executor_mode::source && compiled && compiled_has_procedure(*compiled, procedure);
    if (!source && !compiled_route && mode != executor_mode::compact &&
        mode != executor_mode::bound_native)
      text = session->module_text.empty() ? std::string(fallback_text) : session->module_text;
    if (compiled_route && compiled->active_variables == nullptr)
      snapshot.assign(session->global_variables.begin(), session->global_variables.end());
  }
  if (compiled_route && mode != executor_mode::source) {
    for (const auto& [name, value] : snapshot) assign_compiled_variable(*compiled, name, value);
    outcome = compiled->run_procedure_by_reference(procedure, arguments, &context);
    if (outcome.code == "ok") {
      std::lock_guard<std::recursive_mutex> lock(session->mutex);
      for (auto& [name, value] : session->global_variables) {
        if (const RuntimeValue* current = compiled->find_variable(name)) value = *current;
      }
    }
    return outcome;
  }
  if (mode == executor_mode::compact || mode == executor_mode::bound_native) {
    outcome.code = "module-ir-unsupported-lowering";
    return outcome;
  }
  if (source) return source->run_procedure(procedure, arguments, &context);
  return run_source_text_procedure_with_writeback(text, procedure, arguments, &context);
}

}  // namespace pelmora77::module
