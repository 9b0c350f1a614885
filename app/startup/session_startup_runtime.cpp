// The business session's start-up runtime and the installation of the language session.
#include "app/startup/session_startup_runtime.h"

#include <exception>
#include <mutex>
#include <utility>

#include "app/launcher/state/startup_timing.h"
#include "app/shell/access_right_query.h"
#include "app/startup/data_session_opening.h"
#include "app/startup/posting_executor.h"
#include "app/startup/session_form_gateway.h"
#include "core/text/text.h"
#include "core/value/saved/saved_values_path.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/object_runtime/object_runtime.h"
#include "forms/module/card_context.h"
#include "forms/module/card_module_runtime.h"
#include "forms/module/runtime_windows.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {

namespace {

constexpr char kStartupTitle[] = "Инициализация сеанса";
constexpr char kStartupStage[] = "global-session-startup";

// The programs the session prepared for its global module, so that the start reuses them.
void seed_global_programs(State& state, module::RuntimeSessionState& session) {
  if (!state.session_runtime) return;
  std::lock_guard<std::mutex> lock(state.session_runtime->mutex);
  session.global_program = state.session_runtime->global_ir_program;
  session.source_program = state.session_runtime->global_source_program;
}

}  // namespace

bool prepare_session_startup_runtime(State& state, forms::ApplicationCardContext& runtime,
                                     const module::RuntimeValue& argument, std::string* error) {
  const auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (!state.data_session) adopt_background_data_session(state);
  const std::shared_ptr<data::DbfApplicationDataProvider> provider =
      acquire_application_data_session(state);
  if (!provider || !state.metadata_index)
    return fail("Подробная модель данных не готова для инициализации сеанса.");
  // Cards, lists and the shell's commands reach the session's data through this gateway; the
  // windows that open them come later and take it from the state.
  install_session_form_gateway(state);

  forms::CardDescription& description = runtime.description;
  description.title = kStartupTitle;
  description.identifier = "runtime.language-session-startup";
  description.state = {"processing", kStartupStage, "", ""};
  description.stages = {kStartupStage, kStartupStage, kStartupTitle};
  description.marker = true;
  description.base_path = utf16_to_utf8(state.current_base_path);
  description.saved_values_path = utf16_to_utf8(
      value::saved_values_file_path(state.current_base_path, state.logged_in_user.name));
  description.argument = argument;

  runtime.kind_word = "processing";
  runtime.model = state.model;
  runtime.universe = state.metadata_index.get();
  runtime.base_directory = description.base_path;
  runtime.environment.database_directory = description.base_path;
  runtime.environment.saved_values_path = description.saved_values_path;
  runtime.has_status_line = false;
  runtime.environment.access_right_check = make_access_right_query(state);
  if (state.make_shell_language_services) state.make_shell_language_services(runtime.services);
  if (!runtime.session_state)
    runtime.session_state = std::make_shared<module::RuntimeSessionState>();
  {
    // Module code reads the base's constants ("Константа") through this source.
    std::lock_guard<std::recursive_mutex> lock(runtime.session_state->mutex);
    if (!runtime.session_state->constants_source) {
      runtime.session_state->constants_source =
          std::make_shared<constant::DbfConstantValueSource>(state.current_base_path);
    }
    // Module code writes (constants, periodic settings) in the name of the logged-in user of
    // this session, through the session's object runtime.
    module::RuntimeSessionState& session = *runtime.session_state;
    session.write_session = utf8_to_utf16(std::to_string(state.session_identity));
    session.write_principal = state.logged_in_user.name;
    if (!session.object_runtime && state.data_session)
      session.object_runtime =
          object_runtime::make_session_object_runtime(*state.data_session, provider);
  }

  auto services = std::make_shared<forms::CardApplicationServices>();
  services->fast_runtime = state.fast_runtime;
  const std::shared_ptr<module::RuntimeSessionState> session = runtime.session_state;
  services->prepare_global_module = [&state, session](std::string& text, std::string& message) {
    if (!prepare_global_module(state, &text, &message)) return false;
    seed_global_programs(state, *session);
    return true;
  };
  services->session_number = state.session_identity;
  services->posting_executor_mode = [] {
    return static_cast<int32_t>(posting_executor_from_environment());
  };
  services->open_timing_scope = [&state](std::string_view label) -> std::shared_ptr<void> {
    return std::make_shared<StartupTimingScope>(&state, label);
  };
  services->closing = [&state] { return state.closing; };
  if (!state.module_windows) state.module_windows = std::make_shared<forms::RuntimeWindowsState>();
  services->windows = state.module_windows.get();
  services->shell = state.shell_window_port.get();
  runtime.application = std::move(services);
  runtime.global_module_requested = true;

  forms::construct_card_module_runtime(runtime);
  if (!runtime.module_error_text.empty()) return fail(runtime.module_error_text);
  return true;
}

}  // namespace pelmora77
