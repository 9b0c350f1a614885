#include "language/ir/form_formula.h"

#include <string>
#include <unordered_map>

namespace pelmora77::module {

namespace {

struct FormulaCache {
  std::unordered_map<std::string, std::shared_ptr<module_ir::ModuleProgram>> programs;
  size_t text_bytes = 0;
};

FormulaCache& formula_cache() {
  thread_local FormulaCache cache;
  return cache;
}

}  // namespace

std::shared_ptr<module_ir::ModuleProgram> compile_form_formula(std::string_view text) {
  FormulaCache& cache = formula_cache();
  const std::string key(text);
  const auto found = cache.programs.find(key);
  if (found != cache.programs.end()) return found->second;
  auto program = std::make_shared<module_ir::ModuleProgram>();
  std::string error;
  if (!program->load_source(key, "form-formula", &error)) return nullptr;
  if (text.size() > kFormulaCacheTextBytes) return program;
  if (cache.programs.size() >= kFormulaCacheEntries ||
      cache.text_bytes + text.size() > kFormulaCacheTextBytes) {
    cache.programs.clear();
    cache.text_bytes = 0;
  }
  cache.programs.emplace(key, program);
  cache.text_bytes += text.size();
  return program;
}

size_t form_formula_cache_size() { return formula_cache().programs.size(); }

}  // namespace pelmora77::module
