// The business session's start: the language session is created, the start-up runtime prepared
// and the global module started in it; the state keeps both once the start succeeded.
#include "app/startup/stages/business_session_stage.h"

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "app/startup/session_rights_policy.h"
#include "app/startup/session_startup_runtime.h"
#include "core/text/text.h"
#include "forms/module/card_context.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {

bool start_business_session(State& state, std::u16string* message) {
  auto status = std::make_shared<LanguageSessionStatus>();
  {
    std::lock_guard<std::mutex> lock(status->mutex);
    status->startup_running = true;
  }
  state.language_session = status;
  auto startup = std::make_shared<forms::ApplicationCardContext>();
  std::string error;
  bool prepared = false;
  try {
    prepared = prepare_session_startup_runtime(state, *startup, module::RuntimeValue(), &error);
  } catch (const std::exception& failure) {
    error = std::string("Не удалось подготовить константы глобального модуля: ") + failure.what();
  }
  // A global module whose start failed stays in place: its outcome is the session's start code,
  // which every later call of the global module answers.
  if (!prepared) {
    {
      std::lock_guard<std::mutex> lock(status->mutex);
      status->startup_running = false;
    }
    state.language_session.reset();
    if (message) *message = utf8_to_utf16(error);
    return false;
  }
  auto module = std::make_shared<GlobalModuleResult>();
  {
    std::lock_guard<std::recursive_mutex> lock(startup->session_state->mutex);
    module->source_text = startup->session_state->module_text;
  }
  {
    std::lock_guard<std::mutex> lock(status->mutex);
    status->startup_running = false;
    status->started = true;
    status->global_module = std::move(module);
  }
  state.startup_runtime = std::move(startup);
  return true;
}

}  // namespace pelmora77
