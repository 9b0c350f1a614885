// The session's compiled modules of the source tree, published copy by copy.
#include "app/startup/modules/compiled_modules.h"

#include <stdexcept>

#include "app/launcher/state/application_state.h"
#include "core/profiling/phase_scope.h"
#include "core/text/text.h"
#include "language/ir/compiled_module_cache.h"
#include "language/ir/module_program.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77 {
namespace {

bool starts_with(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The compilation of one text: the IR with "ok", or no IR with the failure text.
CompiledModuleEntry compile_entry(const State& state, const std::string& utf8) {
  CompiledModuleEntry entry;
  entry.source_text = utf8;
  module_ir::CompilerDescriptor compiler;
  std::string error;
  module_ir::SharedIr ir;
  if (module_ir::prepare_compiler(&compiler, &error)) {
    const std::string key = state.src_registration_active
                                ? module::utf16_to_utf8(state.src_registration_binding_key)
                                : runtime_binding_key(&state);
    module_ir::ModuleIdentity identity;
    if (module_ir::prepare_interprocedural_types(utf8.data(), utf8.size(), key, compiler, &identity,
                                                 &error)) {
      if (!module_ir::compile_or_load_module_reporting(utf8.data(), utf8.size(), compiler, identity,
                                                       &ir, &error))
        ir.reset();
    }
  } else if (error.empty()) {
    error = "module-ir-compiler-unavailable";
  }
  entry.ir = ir;
  entry.status = ir ? "ok" : (error.empty() ? "module-ir-compiler-failed" : error);
  return entry;
}

void publish(State& state, const std::u16string& key, CompiledModuleEntry entry) {
  auto copy = std::make_shared<CompiledModuleBundle>(*state.compiled_module_bundle);
  copy->entries[key] = std::move(entry);
  state.compiled_module_bundle = std::move(copy);
}

std::shared_ptr<module_ir::ModuleProgram> fail(std::string* status, std::string text) {
  if (status != nullptr) *status = std::move(text);
  return nullptr;
}

}  // namespace

std::u16string compiled_module_key(const std::u16string& path) {
  if (starts_with(path, u"src/")) return path.substr(4);
  if (starts_with(path, u"overlay/")) return path.substr(8);
  return path;
}

std::shared_ptr<module_ir::ModuleProgram> read_source_module_bundle(
    State& state, std::u16string path, std::string* status, const source::ModuleResource* held) {
  if (state.compiled_module_bundle == nullptr) return fail(status, "src-module-bundle-unavailable");
  const std::u16string key = compiled_module_key(path);

  std::u16string text;
  if (held != nullptr) {
    text = held->text;
  } else {
    source::ModuleResource resource;
    if (state.source_root == nullptr ||
        !source::read_module_with_ir(*state.source_root, key, &resource))
      return fail(status, "src-module-read-failed");
    text = std::move(resource.text);
  }
  std::string utf8 = module::utf16_to_utf8(text);
  if (utf8.empty() && !text.empty()) return fail(status, "src-module-utf8-invalid");

  const auto& entries = state.compiled_module_bundle->entries;
  auto found = entries.find(key);
  if (found == entries.end() || found->second.source_text != utf8) {
    // A changed text replaces the older entry; a failed one stays until the text changes.
    publish(state, key, compile_entry(state, utf8));
    found = state.compiled_module_bundle->entries.find(key);
    if (found == state.compiled_module_bundle->entries.end())
      return fail(status, "src-module-bundle-entry-unavailable");
  }
  const CompiledModuleEntry& entry = found->second;
  if (!entry.ir)
    return fail(status, entry.status.empty() ? "module-ir-compiler-failed" : entry.status);

  profiling::PhaseScope phases("compiled-module.prepare-template");
  std::shared_ptr<const module_ir::ModuleProgram> loaded_template = entry.loaded_template;
  if (loaded_template == nullptr) {
    auto program = std::make_shared<module_ir::ModuleProgram>();
    std::string error;
    if (!program->load(entry.source_text, *entry.ir, runtime_binding_key(&state), &error))
      return fail(status, error);
    auto copy = std::make_shared<CompiledModuleBundle>(*state.compiled_module_bundle);
    // The entry was found above: a missing one here is a program error.
    copy->entries.at(key).loaded_template = program;
    state.compiled_module_bundle = std::move(copy);
    loaded_template = std::move(program);
  }
  phases.switch_phase("compiled-module.instantiate");
  std::string error;
  std::shared_ptr<module_ir::ModuleProgram> instance =
      module_ir::ModuleProgram::load_template(*loaded_template, 0, &error);
  if (status != nullptr) *status = instance ? "ok-configuration-image" : error;
  return instance;
}

}  // namespace pelmora77
