#include "language/ir/module_request.h"

namespace pelmora77::module_ir {

bool load_module_program(ModuleProgram& program, std::string text, std::string_view location,
                         std::string* message) {
  std::string error;
  const bool loaded = program.load_source(std::move(text), location, &error);
  if (message != nullptr) *message = loaded ? std::string() : error;
  return loaded;
}

bool make_module_request(ModuleProgram& program, std::string_view key,
                         const module::PreparedTextModule& module, std::string* message) {
  return load_module_program(program, module.source_text, key, message);
}

}  // namespace pelmora77::module_ir
