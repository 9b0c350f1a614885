#include "app/launcher/state/application_state.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

using Environment = std::map<std::u16string, std::u16string>;

EnvironmentReader reader(const Environment& environment) {
  return [environment](std::u16string_view name) -> std::optional<std::u16string> {
    const auto it = environment.find(std::u16string(name));
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
}

LaunchOptions api_options() {
  LaunchOptions options;
  options.database = u"C:\\Base\\";
  options.credentials_given = true;
  return options;
}

TEST(ApplicationState, SettingsDefaultsAndStoredValues) {
  test::FakeUserRegistry registry;
  {
    State state(registry);
    EXPECT_TRUE(state.extract_mxl_as_is);
    EXPECT_FALSE(state.check_src_md);
    EXPECT_FALSE(state.business_code_control);
    EXPECT_FALSE(state.fast_runtime);
    EXPECT_FALSE(state.force_md_authority);
    EXPECT_EQ(state.mode, u"DOVORUZUDI");
    EXPECT_EQ(state.phase, "initialization");
  }
  for (const char16_t* name : {u"ExtractMxlAsIs", u"CheckSrcMd", u"BusinessCodeControl",
                               u"FastRuntime", u"ForceMdAuthority"}) {
    registry.write_dword(kSettingsKey, name, 0);
  }
  EXPECT_FALSE(State(registry).extract_mxl_as_is);
  registry.write_dword(kSettingsKey, u"BusinessCodeControl", 7);
  registry.write_dword(kSettingsKey, u"FastRuntime", 1);
  State state(registry);
  EXPECT_TRUE(state.business_code_control);
  EXPECT_TRUE(state.business_code_checker.enabled());
  EXPECT_TRUE(state.fast_runtime);
}

TEST(ApplicationState, ApiOwnSessionNeedsDatabaseCredentialsPipeAndExactSwitch) {
  test::FakeUserRegistry registry;
  const Environment on = {{u"PELMORA_API_PIPE", u""}, {u"PELMORA_API_OWN_SESSION", u"1"}};
  struct Case {
    LaunchOptions options;
    Environment environment;
    bool expected;
  };
  LaunchOptions no_database = api_options();
  no_database.database.clear();
  LaunchOptions no_credentials = api_options();
  no_credentials.credentials_given = false;
  const std::vector<Case> cases = {
      {api_options(), on, true},
      {no_database, on, false},
      {no_credentials, on, false},
      {api_options(), {{u"PELMORA_API_OWN_SESSION", u"1"}}, false},
      {api_options(), {{u"PELMORA_API_PIPE", u"x"}, {u"PELMORA_API_OWN_SESSION", u"1 "}}, false},
      {api_options(), {{u"PELMORA_API_PIPE", u"x"}, {u"PELMORA_API_OWN_SESSION", u"11"}}, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    State state(registry);
    LaunchOptions options = cases[i].options;
    apply_launch_options(state, options, reader(cases[i].environment));
    EXPECT_EQ(state.api_own_session, cases[i].expected) << i;
  }
}

TEST(ApplicationState, FastRuntimeSwitches) {
  test::FakeUserRegistry registry;
  const Environment api = {{u"PELMORA_API_PIPE", u"p"}, {u"PELMORA_API_OWN_SESSION", u"1"}};
  struct Case {
    bool stored;
    bool api_session;
    std::u16string fast;         // empty: not set
    std::u16string diagnostics;  // empty: not set
    bool expected;
  };
  const std::vector<Case> cases = {
      {false, true, u"1", u"", true},   {true, true, u"0", u"", false},
      {false, false, u"1", u"", false},  // ignored without the API own session
      {true, true, u"1", u"1", false},   // diagnostics win over both
      {true, false, u"", u"1", false},  {true, true, u"yes", u"", true},
      {true, false, u"", u"1 ", true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    registry.write_dword(kSettingsKey, u"FastRuntime", cases[i].stored ? 1 : 0);
    State state(registry);
    Environment environment = cases[i].api_session ? api : Environment{};
    if (!cases[i].fast.empty()) environment[u"PELMORA77_FAST_RUNTIME"] = cases[i].fast;
    if (!cases[i].diagnostics.empty())
      environment[u"PELMORA77_RUNTIME_DIAGNOSTICS"] = cases[i].diagnostics;
    apply_launch_options(state, api_options(), reader(environment));
    EXPECT_EQ(state.fast_runtime, cases[i].expected) << i;
  }
}

TEST(ApplicationState, OptionsReachTheState) {
  test::FakeUserRegistry registry;
  registry.write_dword(kSettingsKey, u"ForceMdAuthority", 1);
  LaunchOptions options;
  options.bin_folder = u"C:\\Pelmora";
  options.external_report = u"C:\\r.ert";
  options.renderer = 1;
  options.exclusive = true;
  options.login = u"user";
  options.credentials_given = true;
  options.force_md_authority = true;
  options.force_src_authority = true;
  State state(registry);
  apply_launch_options(state, options, reader({}));
  EXPECT_FALSE(state.force_md_authority);  // Src wins when both are forced
  EXPECT_TRUE(state.external_report_mode);
  ASSERT_EQ(state.pending_external_reports.size(), 1u);
  EXPECT_EQ(state.pending_external_reports.front(), u"C:\\r.ert");
  EXPECT_EQ(state.program_folder, u"C:\\Pelmora");
  EXPECT_EQ(state.renderer, 1);
  EXPECT_TRUE(state.exclusive);
  EXPECT_TRUE(state.credentials_from_command_line);
  EXPECT_EQ(state.login, u"user");
  EXPECT_FALSE(state.legacy_platform_enabled);
}

TEST(ApplicationState, ThePasswordIsProtectedAndLeavesTheOptions) {
  test::FakeUserRegistry registry;
  State state(registry);
  LaunchOptions options;
  options.credentials_given = true;
  options.login = u"Кладовщик";
  options.password = u"склад77";
  apply_launch_options(state, options, reader({}));
  EXPECT_TRUE(options.password.empty());
  ASSERT_TRUE(state.password.held());
  EXPECT_EQ(state.password.reveal().text(), u"склад77");
}

TEST(ApplicationState, StandardModeOnlyUnderTheTestSwitch) {
  test::FakeUserRegistry registry;
  State plain(registry);
  apply_launch_options(plain, LaunchOptions{}, reader({}));
  EXPECT_EQ(plain.standard_mode_requested, 0);
  EXPECT_FALSE(plain.legacy_platform_enabled);
  State tested(registry);
  apply_launch_options(tested, LaunchOptions{},
                       reader({{u"PELMORA77_TEST_STANDARD_MODE", u"1"},
                               {u"PELMORA77_TEST_LEGACY_FOLDER", u"C:\\Legacy"}}));
  EXPECT_EQ(tested.standard_mode_requested, 1);
  EXPECT_TRUE(tested.legacy_platform_enabled);
  EXPECT_EQ(tested.legacy_platform_folder, u"C:\\Legacy");
}

TEST(ApplicationState, StartupTimingSwitch) {
  test::FakeUserRegistry registry;
  State state(registry);
  EXPECT_TRUE(startup_timing_enabled(state, reader({{u"PELMORA77_STARTUP_TIMING", u"1"}})));
  for (const char16_t* value : {u"", u"11", u"0", u"1 "}) {
    EXPECT_FALSE(startup_timing_enabled(state, reader({{u"PELMORA77_STARTUP_TIMING", value}})));
  }
  EXPECT_FALSE(startup_timing_enabled(state, reader({})));
  state.fast_runtime = true;
  EXPECT_FALSE(startup_timing_enabled(state, reader({{u"PELMORA77_STARTUP_TIMING", u"1"}})));
}

TEST(ApplicationState, AcceptanceSwitchesRaiseTheProcessFlag) {
  test::FakeUserRegistry registry;
  State state(registry);
  LaunchOptions options;
  apply_launch_options(state, options, reader({}));
  EXPECT_FALSE(acceptance_flag());
  options.acceptance.switches = {u"answer-questions"};
  options.acceptance.texts = {u"text"};
  apply_launch_options(state, options, reader({}));
  EXPECT_TRUE(acceptance_flag());
  EXPECT_EQ(state.acceptance.texts, std::vector<std::u16string>{u"text"});
  apply_launch_options(state, LaunchOptions{}, reader({}));
  EXPECT_FALSE(acceptance_flag());
}

TEST(ApplicationState, LastDatabasePathAndSrcResultsIgnoreCase) {
  test::FakeUserRegistry registry;
  EXPECT_EQ(read_last_database_path(registry), u"");
  registry.write_text(kSettingsKey, u"LauncherLastDatabasePath", u"C:\\Базы\\Торговля\\");
  EXPECT_EQ(read_last_database_path(registry), u"C:\\Базы\\Торговля\\");
  State state(registry);
  state.src_creation.results[u"C:\\Базы\\Торговля\\"] = u"old";
  state.src_creation.results[u"c:\\базы\\торговля\\"] = u"new";
  ASSERT_EQ(state.src_creation.results.size(), 1u);
  EXPECT_EQ(state.src_creation.results.begin()->second, u"new");
}

// A worker still running when the state goes away is told to cancel and joined.
TEST(ApplicationState, DestroyingTheStateCancelsTheSrcWorker) {
  test::FakeUserRegistry registry;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  bool saw_cancel = false;
  {
    State state(registry);
    state.src_creation.cancel = cancel;
    state.src_creation.worker = std::thread([cancel, &saw_cancel] {
      while (!cancel->load()) std::this_thread::yield();
      saw_cancel = true;
    });
  }
  EXPECT_TRUE(saw_cancel);
}

TEST(ApplicationState, SessionIdentityMixesTickAndProcess) {
  EXPECT_EQ(make_session_identity(0x0000000500000010ull, 0x100), 0x0000010500000010ull);
}

}  // namespace
}  // namespace pelmora77
