// One compiled module loaded for execution: the source it came from, the shared decoded module,
// the procedure index and the module variables' values; and the identity key under which a
// compiled module is cached (source digest, context name, compiler build, binding tag).
//
// Promises: a program has no lock of its own and is used by one thread; the module it shares is
// read-only. Running procedures belongs to the machine that executes bound programs: until it
// exists, a program answers run requests with "module-ir-not-loaded", "procedure-not-found" or
// "module-ir-machine-unavailable".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_value.h"
#include "language/ir/compiler_process.h"
#include "language/ir/linked_shape.h"
#include "language/ir/module.h"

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
  // The value of a module variable (case-folded name); null when absent.
  const module::RuntimeValue* find_variable(std::string_view name) const;
  // "ok" is never given yet: see the header comment.
  std::string run_procedure(std::string_view name) const;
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
  uint32_t words[5] = {0, 0, 0, 0, 0};
  std::vector<module::RuntimeValue>* active_variables = nullptr;
};

}  // namespace pelmora77::module_ir
