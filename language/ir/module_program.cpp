#include "language/ir/module_program.h"

#include <array>

#include "core/text/lower_hex.h"
#include "core/text/text.h"
#include "language/ir/compiled_module_cache.h"
#include "language/ir/ir_decoder.h"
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

std::string ModuleProgram::run_procedure(std::string_view name) const {
  if (!module || !module->ready) return "module-ir-not-loaded";
  thread_local std::string key;
  text::utf8_fold_into(name, key);
  if (procedure_index.count(key) == 0) return "procedure-not-found";
  return "module-ir-machine-unavailable";
}

}  // namespace pelmora77::module_ir
