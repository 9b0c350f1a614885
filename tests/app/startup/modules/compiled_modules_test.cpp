// Compiled modules of a source-tree session and the session's publication validators: one
// compilation and one template per module text, a fresh program for every opening, failures
// kept until the text changes; modules refused before publication with the path and the load's
// status; the model hand-over installs the registration, the bundle and the validators.
#include "app/startup/modules/compiled_modules.h"

#include <gtest/gtest.h>

#include "app/startup/modules/publication_validators.h"
#include "app/startup/session_lifecycle.h"
#include "language/ir/module_program.h"
#include "metadata/source/bundle_publisher.h"
#include "tests/app/startup/demo_session_fixture.h"
#include "tests/app/startup/startup_test_base.h"

namespace pelmora77 {
namespace {

// A form module the demo base does not have (its receipt has one of its own).
constexpr char16_t kModule[] = u"Документы/Расход/МодульФормы.1s";
constexpr char kGood[] =
    "Перем Счётчик;\nПроцедура ПриОткрытии()\n  Счётчик = 1;\nКонецПроцедуры\n";
constexpr char kBroken[] = "Процедура (\n";

TEST(CompiledModules, BundleKeysDropOneLeadingPrefix) {
  EXPECT_EQ(compiled_module_key(u"src/Документы/Счет/МодульФормы.1s"),
            u"Документы/Счет/МодульФормы.1s");
  EXPECT_EQ(compiled_module_key(u"Документы/Счет/МодульФормы.1s"),
            u"Документы/Счет/МодульФормы.1s");
  EXPECT_EQ(compiled_module_key(u"overlay/src/x"), u"src/x");
  EXPECT_EQ(compiled_module_key(u"a/src/x"), u"a/src/x");
}

TEST(CompiledModules, OneCompilationAndTemplatePerTextAndAFreshProgramPerOpening) {
  test::BuildCompilerScope compiler;
  test::DemoSession session;
  State& state = session.state;
  std::string status;
  EXPECT_EQ(read_source_module_bundle(state, kModule, &status), nullptr);
  EXPECT_EQ(status, "src-module-bundle-unavailable");

  state.compiled_module_bundle = std::make_shared<const CompiledModuleBundle>();
  EXPECT_EQ(read_source_module_bundle(state, kModule, &status), nullptr);
  EXPECT_EQ(status, "src-module-read-failed");

  session.put(kModule, kGood);
  const auto first = read_source_module_bundle(state, u"src/" + std::u16string(kModule), &status);
  ASSERT_NE(first, nullptr) << status;
  EXPECT_EQ(status, "ok-configuration-image");
  const CompiledModuleEntry& entry = state.compiled_module_bundle->entries.at(kModule);
  EXPECT_EQ(entry.status, "ok");
  ASSERT_NE(entry.loaded_template, nullptr);
  const auto ir = entry.ir;
  const auto loaded_template = entry.loaded_template;
  EXPECT_NE(first->find_variable("Счётчик"), nullptr);
  EXPECT_EQ(first->procedure_index.count("приоткрытии"), 1u);

  // The second opening, under the other name of the same module: no new compilation or
  // template, but a program of its own.
  const auto held_bundle = state.compiled_module_bundle;
  const auto second = read_source_module_bundle(state, kModule, &status);
  ASSERT_NE(second, nullptr) << status;
  EXPECT_NE(second, first);
  EXPECT_EQ(second->module, first->module);
  EXPECT_NE(&second->variables, &first->variables);
  EXPECT_EQ(state.compiled_module_bundle, held_bundle);
  EXPECT_EQ(state.compiled_module_bundle->entries.at(kModule).ir, ir);
  EXPECT_EQ(state.compiled_module_bundle->entries.at(kModule).loaded_template, loaded_template);
}

TEST(CompiledModules, AFailedCompilationIsKeptUntilTheTextChanges) {
  test::BuildCompilerScope compiler;
  test::DemoSession session;
  State& state = session.state;
  state.compiled_module_bundle = std::make_shared<const CompiledModuleBundle>();
  session.put(kModule, kBroken);
  std::string status;
  EXPECT_EQ(read_source_module_bundle(state, kModule, &status), nullptr);
  ASSERT_FALSE(status.empty());
  const std::string failure = status;
  const auto failed_bundle = state.compiled_module_bundle;
  // The same text fails at once with the kept status, without publishing a new bundle.
  EXPECT_EQ(read_source_module_bundle(state, kModule, &status), nullptr);
  EXPECT_EQ(status, failure);
  EXPECT_EQ(state.compiled_module_bundle, failed_bundle);
  // A held resource stands for the tree's text; a changed text is compiled again.
  source::ModuleResource held;
  held.text = test::wide_text(kGood);
  EXPECT_NE(read_source_module_bundle(state, kModule, &status, &held), nullptr) << status;
  EXPECT_EQ(failed_bundle->entries.at(kModule).ir, nullptr);  // the old bundle is unchanged

  held.text = std::u16string(1, char16_t{0xD800});
  EXPECT_EQ(read_source_module_bundle(state, kModule, &status, &held), nullptr);
  EXPECT_EQ(status, "src-module-utf8-invalid");
  held.text.clear();
  read_source_module_bundle(state, kModule, &status, &held);
  EXPECT_NE(status, "src-module-utf8-invalid");
}

TEST(PublicationValidators, ModulesThatDoNotLoadAreRefusedWithTheirPathAndStatus) {
  test::BuildCompilerScope compiler;
  const std::u16string path = u"src/Обработки/А/МодульФормы.1s";
  source::ModuleResource resource;
  resource.text = test::wide_text(kGood);
  std::u16string message;
  EXPECT_TRUE(validate_module_for_publication("demo:1", path, resource, &message));
  EXPECT_TRUE(message.empty());
  resource.text = test::wide_text(kBroken);
  EXPECT_FALSE(validate_module_for_publication("demo:1", path, resource, &message));
  const std::u16string prefix = u"Src: модуль отклонён до публикации " + path + u";status=";
  ASSERT_EQ(message.rfind(prefix, 0), 0u) << test::utf8_text(message);
  EXPECT_GT(message.size(), prefix.size());
  resource.text = std::u16string(1, char16_t{0xDC00});
  EXPECT_FALSE(validate_module_for_publication("demo:1", path, resource, &message));
  EXPECT_EQ(message, u"Src: модуль содержит недопустимый UTF-8");
  // An image that does not belong to the text is refused, not trusted.
  resource.text = test::wide_text(kGood);
  resource.ir = {1, 2, 3};
  EXPECT_FALSE(validate_module_for_publication("demo:1", path, resource, &message));
  EXPECT_EQ(message.rfind(prefix, 0), 0u) << test::utf8_text(message);
}

TEST(PublicationValidators, TheModelHandOverInstallsTheSessionsRegistrationAndValidators) {
  test::BuildCompilerScope compiler;
  test::TempDir dir;
  test::write_demo_base_copy(dir.path(), false);
  test::FakeUserRegistry registry;
  State state(registry);
  state.current_base_path = test::wide(dir.path());
  state.configuration_authority = kConfigurationSourceSrc;
  start_startup_futures(state, state.current_base_path);
  std::u16string message;
  ASSERT_TRUE(prepare_runtime_model(state, state.current_base_path, &message));
  ASSERT_TRUE(state.src_registration_active);
  EXPECT_EQ(test::utf8_text(state.src_registration_binding_key), runtime_binding_key(&state));
  ASSERT_NE(state.compiled_module_bundle, nullptr);
  EXPECT_TRUE(state.compiled_module_bundle->entries.empty());
  ASSERT_NE(state.source_publisher, nullptr);

  // A publication of a module that does not compile is refused by the installed validator.
  const std::u16string name = u"src/ГлобальныйМодуль.1s";
  uint64_t token = 0;
  ASSERT_TRUE(state.source_publisher->begin_bundle_publication({}, {name}, &token, &message))
      << test::utf8_text(message);
  test::write_file(dir / "Src" / std::filesystem::path(u"ГлобальныйМодуль.1s"),
                   "\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xe0 (\r\n");
  EXPECT_FALSE(state.source_publisher->finish_bundle_publication(token, true, nullptr, &message));
  EXPECT_EQ(message.rfind(u"Src: модуль отклонён до публикации " + name + u";status=", 0), 0u)
      << test::utf8_text(message);

  release_session_runtime(state);
  EXPECT_EQ(state.source_publisher, nullptr);
  EXPECT_EQ(state.compiled_module_bundle, nullptr);
  // The global module compiles on a start-up worker; the test must not end (and tear down the
  // process's crypto library) while that compile still runs.
  if (state.global_module_future.valid()) state.global_module_future.wait();
}

}  // namespace
}  // namespace pelmora77
