// One compiled module loaded for execution: the source it came from, the shared decoded module,
// the procedure index and the module variables' values; and the identity key under which a
// compiled module is cached (source digest, context name, compiler build, binding tag).
//
// Promises: a program has no lock of its own and is used by one thread; the module it shares is
// read-only. A run works on a snapshot of the module variables that replaces them only when the
// run ends "ok" (and the caller's by-reference arguments likewise); a run started inside another
// run on the same thread continues on that run's machine, above its depth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "core/value/runtime/runtime_value.h"
#include "language/ir/compiler_process.h"
#include "language/ir/linked_shape.h"
#include "language/ir/module.h"
#include "language/source/source_module_program.h"

namespace pelmora77::module_ir {

inline constexpr const char* kBindingTag = "binding-v15-interprocedural-types-v1";

// The source digest (64 hex digits) and the cache key built from it.
struct ModuleIdentity {
  std::string source_digest;
  std::string key;
};

// digest ":" context-name byte length ":" context name ":" fingerprint ":" binding tag; false
// with a failure text when the compiler descriptor is incomplete.
bool prepare_interprocedural_types(const char* source, size_t length, std::string_view context_name,
                                   const CompilerDescriptor& compiler, ModuleIdentity* identity,
                                   std::string* status);

class ModuleProgram {
 public:
  ModuleProgram() : alive(std::make_shared<uint8_t>(0)) {}

  // Installs a ready module compiled from exactly this source (SHA-256 and length); otherwise
  // clears the program and fails with "module-ir-compiled-identity-mismatch".
  bool install_module(std::string source_text, SharedModule compiled, std::string* error);
  // Compiles the text through the compiled-module cache and installs it.
  bool load_source(std::string source_text, std::string_view module_name, std::string* error);
  // True when the program holds a compiled module that is ready to run.
  bool is_loaded() const { return module != nullptr && module->ready; }
  // The value of a module variable (case-folded name); null when absent.
  const module::RuntimeValue* find_variable(std::string_view name) const;
  // Runs the procedure of that (case-folded) name: "module-ir-not-loaded" or
  // "procedure-not-found" before it starts, else the machine's outcome. The by-reference form
  // replaces the caller's arguments by the values the procedure left in its by-reference
  // parameters when the run ends "ok".
  module::ExecutionOutcome run_procedure(std::string_view name,
                                         const std::vector<module::RuntimeValue>& arguments,
                                         module::IRuntimeContext* context);
  module::ExecutionOutcome run_procedure_by_reference(std::string_view name,
                                                      std::vector<module::RuntimeValue>& arguments,
                                                      module::IRuntimeContext* context);
  // Whether the procedure of that name and every procedure of the module have a bound program
  // made only of operations the machine runs today (known members, generic indexing and static
  // enumeration values wait for their links).
  bool runs_on_machine(std::string_view name) const;
  module::ExecutionOutcome run_method(uint32_t method,
                                      const std::vector<module::RuntimeValue>& arguments,
                                      module::IRuntimeContext* context);
  module::ExecutionOutcome run_method_by_reference(uint32_t method,
                                                   std::vector<module::RuntimeValue>& arguments,
                                                   module::IRuntimeContext* context);
  // Installs the text with its compiled image when one is given (decoded against the text's
  // digest and length), else compiles the text through the cache under the binding key.
  bool load(std::string source_text, const std::string& ir, std::string_view key,
            std::string* error);
  // A fresh program over a loaded template's module: its own variables (all undefined) and its
  // own liveness token; null when the template holds no module. flags are reserved (0).
  static std::shared_ptr<ModuleProgram> load_template(const ModuleProgram& loaded_template,
                                                      uint32_t flags, std::string* error);

  std::string source;
  SharedModule module;
  ProcedureIndex procedure_index;  // folded names
  std::vector<module::RuntimeValue> variables;
  std::unordered_map<std::string, uint32_t> variable_index;  // folded names
  std::shared_ptr<uint8_t> alive;
  std::string label;
  // The name under which a run that ends "ok" hands the module variables to the root context;
  // empty: they stay with the program.
  std::string owner_name;
  uint32_t words[5] = {0, 0, 0, 0, 0};
  std::vector<module::RuntimeValue>* active_variables = nullptr;

 private:
  module::ExecutionOutcome run_on_thread_machine(uint32_t method,
                                                 const std::vector<module::RuntimeValue>& arguments,
                                                 module::IRuntimeContext* context,
                                                 std::vector<module::RuntimeValue>* by_reference);
};

}  // namespace pelmora77::module_ir
