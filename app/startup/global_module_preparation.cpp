#include "app/startup/global_module_preparation.h"

#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/startup_timing.h"
#include "app/startup/stages/read_md_global_module.h"
#include "core/text/text.h"
#include "language/ir/module_request.h"
#include "language/source/source_module_program.h"
#include "metadata/source/src_workspace.h"
#include "runtime/module/module_source_scan.h"

namespace pelmora77 {
namespace {

std::string module_text_of(const module::SourceModuleProgram& program) {
  const module::SharedPreparedModule prepared = program.module();
  return prepared ? prepared->source_text : std::string();
}

void store_programs(SessionRuntimeRecord& record,
                    std::shared_ptr<module::SourceModuleProgram> source_program,
                    std::shared_ptr<module_ir::ModuleProgram> ir_program) {
  std::lock_guard lock(record.mutex);
  record.global_source_program = std::move(source_program);
  record.global_text_cache.clear();
  record.global_ir_program = std::move(ir_program);
}

bool prepare_from_source_tree(State& state, std::string* text, std::string* error) {
  SessionRuntimeRecord& record = *state.session_runtime;
  {
    std::lock_guard lock(record.mutex);
    if (record.global_source_program != nullptr && record.global_source_program->is_loaded()) {
      *text = module_text_of(*record.global_source_program);
      return true;
    }
  }
  StartupGlobalModuleResult result;
  if (state.global_module_future.valid() && !state.global_module_future_taken) {
    state.global_module_future_taken = true;
    result = state.global_module_future.get();
  } else {
    result = prepare_src_global_module(state.source_root ? state.source_root->root : u"");
  }
  if (!result.error.empty()) {
    if (error != nullptr) *error = result.error;
    return false;
  }
  *text = module_text_of(*result.source_program);
  store_programs(record, result.source_program, result.ir_program);
  return true;
}

bool prepare_from_configuration_file(State& state, std::string* text, std::string* error) {
  std::string module_text;
  std::string failure;
  if (!read_md_global_module(state, &module_text, &failure)) {
    if (error != nullptr) *error = failure;
    return false;
  }
  if (module_text.empty()) {
    if (error != nullptr) *error = "global-module-empty";
    return false;
  }
  auto source_program = std::make_shared<module::SourceModuleProgram>(module_text);
  auto ir_program = std::make_shared<module_ir::ModuleProgram>();
  std::string message;
  const module::SharedPreparedModule prepared = source_program->module();
  if (prepared == nullptr || !module_ir::make_module_request(
                                 *ir_program, runtime_binding_key(&state), *prepared, &message)) {
    if (error != nullptr) *error = "md-global-module-compile-failed:" + message;
    return false;
  }
  *text = std::move(module_text);
  store_programs(*state.session_runtime, std::move(source_program), std::move(ir_program));
  return true;
}

}  // namespace

StartupGlobalModuleResult prepare_src_global_module(const std::u16string& src_root) {
  StartupGlobalModuleResult result;
  result.thread = std::hash<std::thread::id>()(std::this_thread::get_id());
  result.started = startup_tick_milliseconds();
  source::SrcWorkspace root;
  std::u16string text;
  const bool valid = source::check_src_root(root, src_root);
  if (!valid || !source::read_src_resource(root, kGlobalModuleFileName, &text)) {
    result.error = "src-global-module-unavailable";
    const std::u16string& diagnostic = root.last_error;
    if (!diagnostic.empty()) result.error += ":" + module::utf16_to_utf8(diagnostic);
    result.finished = startup_tick_milliseconds();
    return result;
  }
  std::string utf8 = module::utf16_to_utf8(text);
  result.read_ms = startup_tick_milliseconds() - result.started;
  if (utf8.empty() && !text.empty()) {
    result.error = "src-global-module-utf8-invalid";
    result.finished = startup_tick_milliseconds();
    return result;
  }
  const uint64_t prepare_start = startup_tick_milliseconds();
  // The module with its body (the statements outside procedures), which the session's start runs
  // as the module's initialisation.
  result.source_program = std::make_shared<module::SourceModuleProgram>();
  result.source_program->load(utf8, module::module_top_level_statements(utf8));
  result.prepare_ms = startup_tick_milliseconds() - prepare_start;
  const uint64_t compile_start = startup_tick_milliseconds();
  auto program = std::make_shared<module_ir::ModuleProgram>();
  std::string message;
  if (!module_ir::load_module_program(*program, std::move(utf8), module::utf16_to_utf8(src_root),
                                      &message)) {
    result.error = "src-global-module-compile-failed:" + message;
  } else {
    result.ir_program = std::move(program);
  }
  result.compile_ms = startup_tick_milliseconds() - compile_start;
  result.finished = startup_tick_milliseconds();
  return result;
}

bool prepare_global_module(State& state, std::string* text, std::string* error) {
  if (text == nullptr) return false;
  text->clear();
  if (!state.source_root_accepted) return prepare_from_configuration_file(state, text, error);
  try {
    return prepare_from_source_tree(state, text, error);
  } catch (const std::exception& failure) {
    if (error != nullptr)
      *error = std::string("src-global-module-prepare-failed:") + failure.what();
  } catch (...) {
    if (error != nullptr) *error = "src-global-module-prepare-failed";
  }
  return false;
}

}  // namespace pelmora77
