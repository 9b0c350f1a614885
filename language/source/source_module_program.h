// A module prepared for the source interpreter, held behind a shared state so that contexts,
// form actions and the global module can keep and swap it cheaply, and its main operation: run
// one procedure with the module variables seeded from the runtime context before the run and
// written back after it.
//
// Promises: a failed run writes nothing back (neither module variables nor by-reference
// arguments) but still closes the context's snapshot scope as not committed; a write-back that
// the context refuses turns the run into a failure with the context's code (nothing is lost
// silently); re-entrant runs of one module get separate variable frames. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "language/source/prepared_module.h"

namespace pelmora77::module {

struct ExecutionOutcome {
  std::string code = "ok";
  RuntimeValue value;
  int32_t executed = 0;
  int32_t line = 0;
  int32_t line_flag = 0;
  std::shared_ptr<const std::string> detail;
  bool entry_signature = false;
};

class SourceModuleProgram {
 public:
  struct State {
    SharedPreparedModule module;
  };

  SourceModuleProgram() = default;
  explicit SourceModuleProgram(std::string_view text) { load(text); }

  bool load(std::string_view text);
  bool load(std::string_view text, std::string_view companion_text);
  bool is_loaded() const { return state_ != nullptr; }
  bool has_companion_text() const;
  SharedPreparedModule module() const { return state_ ? state_->module : nullptr; }

  // Runs `procedure` of `module` (may be empty: "source-module-program-unloaded").
  static ExecutionOutcome synchronize(const SharedPreparedModule& module,
                                      std::string_view procedure,
                                      const std::vector<RuntimeValue>* arguments,
                                      std::vector<RuntimeValue>* by_reference,
                                      IRuntimeContext* context);
  // The entry points of the shell, the forms and the global module. `run_procedure` replaces the
  // caller's arguments by their values after the run when it ends "ok" (by-reference results)
  // and leaves them untouched otherwise.
  ExecutionOutcome run_procedure(std::string_view procedure, std::vector<RuntimeValue>& arguments,
                                 IRuntimeContext* context) const;
  ExecutionOutcome run_procedure_without_writeback(std::string_view procedure,
                                                   const std::vector<RuntimeValue>& arguments,
                                                   IRuntimeContext* context) const;
  // Runs the procedure made of the companion text; "source-module-initializer-unavailable"
  // when the program has none.
  ExecutionOutcome run_initialization(IRuntimeContext* context) const;
  // Empty when the program is not loaded.
  std::string_view source_text() const;
  // True when `name` is a procedure of the module whose header begins with "Функция ".
  bool is_function(std::string_view name) const;

  ExecutionOutcome run(std::string_view procedure,
                       const std::vector<RuntimeValue>* arguments = nullptr,
                       std::vector<RuntimeValue>* by_reference = nullptr,
                       IRuntimeContext* context = nullptr) const {
    return synchronize(module(), procedure, arguments, by_reference, context);
  }

 private:
  std::shared_ptr<const State> state_;
};

ExecutionOutcome run_source_text_procedure(std::string_view text, std::string_view procedure,
                                           const std::vector<RuntimeValue>* arguments,
                                           IRuntimeContext* context);
// As run_source_text_procedure, writing the arguments back as run_procedure does.
ExecutionOutcome run_source_text_procedure_with_writeback(std::string_view text,
                                                          std::string_view procedure,
                                                          std::vector<RuntimeValue>& arguments,
                                                          IRuntimeContext* context);

// The tables of a program that has_local_symbol asks.
namespace local_symbol_table {
inline constexpr int32_t exports = 0;
inline constexpr int32_t entry_points = 1;  // procedures with a body
}  // namespace local_symbol_table

// Whether the folded name is in the chosen table; false for an unloaded program, an empty
// folded name or an unknown table.
bool has_local_symbol(const SourceModuleProgram& program, std::string_view name, int32_t table);

}  // namespace pelmora77::module
