#include "app/launcher/state/application_state.h"

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"
#include "metadata/source/src_workspace.h"
#include "platform/environment.h"
#include "platform/text_conversion.h"

namespace pelmora77 {
namespace {

// A DWORD setting that is on only when present and not 0.
bool read_flag(IUserRegistry& registry, std::u16string_view name) {
  const std::optional<uint32_t> value = registry.read_dword(kSettingsKey, name);
  return value.has_value() && *value != 0;
}

// A switch counts only when its value is exactly the one character given.
bool switch_is(const EnvironmentReader& environment, std::u16string_view name, char16_t expected) {
  const std::optional<std::u16string> value = environment(name);
  return value.has_value() && value->size() == 1 && (*value)[0] == expected;
}

std::atomic<bool> acceptance_switch{false};

}  // namespace

State::State(IUserRegistry& registry) {
  const std::optional<uint32_t> extract = registry.read_dword(kSettingsKey, u"ExtractMxlAsIs");
  extract_mxl_as_is = !(extract.has_value() && *extract == 0);
  check_src_md = read_flag(registry, u"CheckSrcMd");
  business_code_control = read_flag(registry, u"BusinessCodeControl");
  fast_runtime = read_flag(registry, u"FastRuntime");
  force_md_authority = read_flag(registry, u"ForceMdAuthority");
  use_main_window = read_flag(registry, u"UseMainWindow");
  saved_use_main_window = use_main_window;
  business_code_checker.set_enabled(business_code_control);
}

State::~State() {
  // The start-up runtime points into the model's index, which goes before it otherwise.
  startup_runtime.reset();
  module_windows.reset();
  if (src_creation.cancel) src_creation.cancel->store(true);
  if (src_creation.worker.joinable()) src_creation.worker.join();
  release_runtime_library(runtime_binding);
}

EnvironmentReader process_environment() {
  return [](std::u16string_view name) { return platform::get_environment_variable(name); };
}

std::string read_environment_text(std::u16string_view name) {
  const std::optional<std::u16string> value = platform::get_environment_variable(name);
  return value ? platform::utf16_to_utf8(*value) : std::string();
}

void apply_launch_options(State& state, LaunchOptions& options,
                          const EnvironmentReader& environment) {
  state.api_own_session = !options.database.empty() && options.credentials_given &&
                          environment(u"PELMORA_API_PIPE").has_value() &&
                          switch_is(environment, u"PELMORA_API_OWN_SESSION", u'1');
  if (options.force_md_authority) state.force_md_authority = true;
  if (options.force_src_authority) state.force_md_authority = false;
  if (state.api_own_session) {
    if (switch_is(environment, u"PELMORA77_FAST_RUNTIME", u'1')) state.fast_runtime = true;
    if (switch_is(environment, u"PELMORA77_FAST_RUNTIME", u'0')) state.fast_runtime = false;
  }
  if (switch_is(environment, u"PELMORA77_RUNTIME_DIAGNOSTICS", u'1')) state.fast_runtime = false;
  if (!options.external_report.empty()) {
    state.external_report_mode = true;
    state.pending_external_reports.push_back(options.external_report);
  }
  state.program_folder = options.bin_folder;
  state.standard_mode_requested = options.standard_mode;
  state.renderer = options.renderer;
  state.exclusive = options.exclusive;
  state.credentials_from_command_line = options.credentials_given;
  state.login = options.login;
  if (options.credentials_given) {
    std::u16string password = options.password;
    state.password.assign(password);
  }
  // Once protected, the options keep no plain copy.
  wipe_text(options.password);
  state.legacy_platform_enabled = !options.own_runtime_only;
  // Standard mode is only ever switched on by the tests of the entry, which give a stand-in for
  // the legacy platform's folder.
  if (switch_is(environment, u"PELMORA77_TEST_STANDARD_MODE", u'1')) {
    state.standard_mode_requested = 1;
    state.legacy_platform_enabled = true;
    if (const std::optional<std::u16string> folder = environment(u"PELMORA77_TEST_LEGACY_FOLDER"))
      state.legacy_platform_folder = *folder;
  }
  state.acceptance = options.acceptance;
  acceptance_switch.exchange(!options.acceptance.switches.empty());
}

bool acceptance_flag() { return acceptance_switch.load(); }

std::u16string read_last_database_path(IUserRegistry& registry) {
  return read_settings_text(registry, u"LauncherLastDatabasePath");
}

bool PathLessIgnoringCase::operator()(const std::u16string& a, const std::u16string& b) const {
  return compare_ignoring_case(a, b) < 0;
}

bool startup_timing_enabled(const State& state, const EnvironmentReader& environment) {
  if (state.fast_runtime) return false;
  return switch_is(environment, u"PELMORA77_STARTUP_TIMING", u'1');
}

bool startup_timing_enabled(const State& state) {
  return startup_timing_enabled(state, process_environment());
}

uint64_t make_session_identity(uint64_t tick, uint32_t process_id) {
  const uint32_t low = static_cast<uint32_t>(tick);
  const uint32_t high = process_id ^ static_cast<uint32_t>(tick >> 32);
  return (static_cast<uint64_t>(high) << 32) | low;
}

std::u16string src_root_folder(const State& state) {
  return state.source_root ? state.source_root->root : std::u16string();
}

}  // namespace pelmora77
