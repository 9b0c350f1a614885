// Compiled modules of a source-tree session: a form's module text is compiled once per session
// (through the module compiler and its cache), loaded once into a template program, and every
// opening of the form gets a fresh program made from that template. The session's bundle of
// compiled modules is never changed in place: each change copies it and swaps the state's
// pointer, so a caller that still holds the previous bundle keeps a consistent view.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "metadata/source/module_inventory.h"

namespace pelmora77 {

namespace module_ir {
class ModuleProgram;
}

class State;

struct CompiledModuleEntry {
  std::string source_text;                // the exact UTF-8 text that was compiled
  std::shared_ptr<const std::string> ir;  // empty when the compilation failed
  std::string status;                     // "ok", or the compiler's error text
  std::shared_ptr<const module_ir::ModuleProgram> loaded_template;  // made on first use
};

// Keyed by the bundle-relative module path, compared exactly.
struct CompiledModuleBundle {
  std::unordered_map<std::u16string, CompiledModuleEntry> entries;
};

// The bundle key of a module path: one leading "src/" removed, else one leading "overlay/".
std::u16string compiled_module_key(const std::u16string& path);

// A ready program for the module at path (text read from the session's source tree, or taken
// from held); null on failure. The status (when asked) is "ok-configuration-image" on success,
// else "src-module-bundle-unavailable", "src-module-read-failed", "src-module-utf8-invalid",
// "module-ir-compiler-unavailable", "module-ir-compiler-failed", the compiler's or the load's
// error text, or "src-module-bundle-entry-unavailable". Nothing is shown to the user.
std::shared_ptr<module_ir::ModuleProgram> read_source_module_bundle(
    State& state, std::u16string path, std::string* status = nullptr,
    const source::ModuleResource* held = nullptr);

}  // namespace pelmora77
