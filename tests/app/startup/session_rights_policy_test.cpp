// The session's access policy: when it is built, the digest of the rights declaration, the modes
// that the rights plug-in's presence decides, the unavailable policy, the files the decision
// depends on; and the plug-in binding's path helper.
#include "app/startup/session_rights_policy.h"

#include <gtest/gtest.h>

#include "app/launcher/state/application_state.h"
#include "metadata/rights/session_access.h"
#include "tests/app/startup/demo_session_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

using test::DemoSession;

constexpr char kEmptyDigest[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::shared_ptr<GlobalModuleResult> module_with(std::string text,
                                                std::vector<ModuleDeclaration> declarations) {
  auto module = std::make_shared<GlobalModuleResult>();
  module->source_text = std::move(text);
  module->has_outline = true;
  module->declarations = std::move(declarations);
  return module;
}

ModuleDeclaration declaration(const char* name, uint32_t first, uint32_t last, bool exported = true,
                              bool skip = false) {
  return {name, exported, skip, first, last};
}

security::Resource catalog_resource() {
  security::Resource resource;
  resource.kind = u"catalog";
  return resource;
}

void start_language_session(State& state, std::shared_ptr<const GlobalModuleResult> module) {
  state.language_session = std::make_shared<LanguageSessionStatus>();
  state.language_session->started = true;
  state.language_session->global_module = std::move(module);
}

TEST(SessionRightsPolicy, RightsDeclarationText) {
  const std::string text = "Перем А;\nФункция глПрава() Экспорт\n  Возврат 1;\nКонецФункции";
  const struct {
    const char* name;
    std::vector<ModuleDeclaration> declarations;
    std::string expected;
  } cases[] = {
      {"last line without a break",
       {declaration("глПрава", 2, 4)},
       "Функция глПрава() Экспорт\n  Возврат 1;\nКонецФункции"},
      {"one line with its break", {declaration("глПрава", 2, 2)}, "Функция глПрава() Экспорт\n"},
      {"not exported", {declaration("глПрава", 2, 4, false)}, ""},
      {"skipped", {declaration("глПрава", 2, 4, true, true)}, ""},
      {"Cyrillic case differs", {declaration("ГлПрава", 2, 4)}, ""},
      {"first eligible wins",
       {declaration("глПрава", 1, 1, true, true), declaration("глПрава", 3, 3)},
       "  Возврат 1;\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rights_declaration_text(*module_with(text, c.declarations)), c.expected);
  }
}

TEST(SessionRightsPolicy, NothingIsBuiltBeforeTheGlobalModuleHasStarted) {
  DemoSession session;
  State& state = session.state;
  ensure_session_policy(state, u"");
  EXPECT_EQ(state.session_policy, nullptr);  // no language session yet
  state.language_session = std::make_shared<LanguageSessionStatus>();
  ensure_session_policy(state, u"");
  EXPECT_EQ(state.session_policy, nullptr);  // not started
  state.language_session->started = true;
  state.language_session->startup_running = true;
  ensure_session_policy(state, u"");
  EXPECT_EQ(state.session_policy, nullptr);  // still starting
}

TEST(SessionRightsPolicy, AnUnusableGlobalModuleGivesTheUnavailablePolicy) {
  DemoSession session;
  State& state = session.state;
  state.session_identity = 77;
  auto module = module_with("", {});
  module->has_outline = false;
  start_language_session(state, module);
  ensure_session_policy(state, u"");
  ASSERT_NE(state.session_policy, nullptr);
  EXPECT_EQ(state.session_policy->mode, "unavailable");
  EXPECT_EQ(state.session_policy->policy_id, "77:global-policy-unavailable");
  const security::Verdict verdict =
      security::evaluate_session_access(state.current_base_path, catalog_resource(), true, false);
  EXPECT_EQ(verdict.code, 2);
  EXPECT_STREQ(verdict.reason, "global-policy-unavailable");
  security::revoke_session_policy(state.current_base_path);
}

TEST(SessionRightsPolicy, WithoutThePlugInTheConfigurationDecides) {
  DemoSession session;
  State& state = session.state;
  state.session_identity = 5;
  test::TempDir program;
  start_language_session(state, module_with("Перем А;\n", {declaration("А", 1, 1)}));
  ensure_session_policy(state, test::wide(program.path()));
  ASSERT_NE(state.session_policy, nullptr);
  EXPECT_EQ(state.session_policy->mode, "configuration-only");
  EXPECT_EQ(state.session_policy->policy_id, std::string("5:") + kEmptyDigest);
  ASSERT_NE(state.session_policy_context, nullptr);
  const PolicyEvaluatorContext& context = *state.session_policy_context;
  EXPECT_TRUE(context.plugin->absent);
  EXPECT_TRUE(context.configuration_only);
  EXPECT_TRUE(context.authenticated);
  EXPECT_FALSE(context.authorization_disabled);
  EXPECT_EQ(context.rights_name, "Кладовщик");
  // The base has neither a user list nor a configuration file; the tree has its global module
  // and the user's profile.
  ASSERT_EQ(context.sources.size(), 3u);
  EXPECT_FALSE(context.sources[0].exists);
  EXPECT_NE(test::utf8_text(context.sources[0].path).find("users.usr"), std::string::npos);
  EXPECT_TRUE(context.sources[1].exists);
  EXPECT_NE(test::utf8_text(context.sources[1].path).find("ГлобальныйМодуль.1s"),
            std::string::npos);
  EXPECT_TRUE(context.sources[2].exists);
  EXPECT_NE(test::utf8_text(context.sources[2].path).find("Кладовщик.txt"), std::string::npos);
  EXPECT_NE(context.sources[2].write_time, 0);

  // A second call keeps the first policy.
  const auto first = state.session_policy;
  ensure_session_policy(state, test::wide(program.path()));
  EXPECT_EQ(state.session_policy, first);
  // Until the session evaluator is bound, reads are not answered from the policy.
  EXPECT_STREQ(
      security::evaluate_session_access(state.current_base_path, catalog_resource(), true, false)
          .reason,
      "policy_not_ready");
  security::revoke_session_policy(state.current_base_path);
}

TEST(SessionRightsPolicy, APlugInThatDoesNotLoadLeavesTheModeUnresolved) {
  DemoSession session;
  State& state = session.state;
  test::TempDir program;
  test::write_file(program / "VantorGlobalRights.dll", "not a library");
  const std::string text = "Функция глПрава() Экспорт\nКонецФункции\n";
  start_language_session(state, module_with(text, {declaration("глПрава", 1, 2)}));
  ensure_session_policy(state, test::wide(program.path()));
  ASSERT_NE(state.session_policy, nullptr);
  EXPECT_EQ(state.session_policy->mode, "unresolved");
  EXPECT_FALSE(state.session_policy_context->plugin->absent);
  EXPECT_EQ(state.session_policy_context->plugin->profile, nullptr);
  EXPECT_NE(state.session_policy->policy_id, std::string("0:") + kEmptyDigest);
  EXPECT_EQ(state.session_policy->policy_id.size(), 2u + 64u);
  security::revoke_session_policy(state.current_base_path);
}

TEST(SessionRightsPolicy, ModesOfThePlugInBinding) {
  test::TempDir empty;
  dovoruzudi_data_access::CustomLibrary plugin(test::wide(empty.path()));
  EXPECT_TRUE(plugin.absent);
  EXPECT_EQ(session_policy_mode(plugin, 0), "configuration-only");
  plugin.absent = false;
  EXPECT_EQ(session_policy_mode(plugin, 0), "unresolved");  // no entry points
  plugin.profile = [](const char*, size_t) { return 0; };
  EXPECT_EQ(session_policy_mode(plugin, 0), "unresolved");  // no evaluate entry
  EXPECT_EQ(session_policy_mode(plugin, 1), "src");
  EXPECT_EQ(session_policy_mode(plugin, 2), "quorvane");
  EXPECT_EQ(session_policy_mode(plugin, 3), "unresolved");
  plugin.evaluate = [](const void*, void* reply) { return reply; };
  EXPECT_EQ(session_policy_mode(plugin, 0), "configuration-only");
  plugin.profile = nullptr;
  plugin.evaluate = nullptr;
}

TEST(SessionRightsPolicy, FileNameOfPath) {
  EXPECT_EQ(file_name_of_path(u"C:\\Базы\\Склад\\1Zu7.MD"), u"1Zu7.MD");
  EXPECT_EQ(file_name_of_path(u"C:/Базы\\Склад/users.usr"), u"users.usr");
  EXPECT_EQ(file_name_of_path(u"отчет.ert"), u"отчет.ert");
  EXPECT_EQ(file_name_of_path(u"C:\\Базы\\"), u"");
  EXPECT_EQ(file_name_of_path(u""), u"");
}

}  // namespace
}  // namespace pelmora77
