// The global module of a source tree: prepared and compiled by our compiler from the demo base,
// missing and uncompilable modules refused with their codes, and a session that takes the
// background result once and then serves every form the same programs.
#include "app/startup/global_module_preparation.h"

#include <gtest/gtest.h>

#include "app/launcher/state/application_state.h"
#include "app/startup/session_lifecycle.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

TEST(GlobalModulePreparation, TheDemoModuleCompiles) {
  test::BuildCompilerScope compiler;
  test::TempDir dir;
  test::write_demo_base_copy(dir.path(), false);
  const StartupGlobalModuleResult result = prepare_src_global_module(test::wide(dir / "Src"));
  ASSERT_TRUE(result.error.empty()) << result.error;
  ASSERT_NE(result.ir_program, nullptr);
  ASSERT_NE(result.source_program, nullptr);
  EXPECT_NE(result.ir_program->find_variable("глНазваниеОрганизации"), nullptr);
  EXPECT_EQ(result.ir_program->procedure_index.count("приначалеработысистемы"), 1u);
  EXPECT_GE(result.finished, result.started);
}

TEST(GlobalModulePreparation, MissingAndBrokenModulesAreRefused) {
  test::BuildCompilerScope compiler;
  test::TempDir dir;
  test::write_demo_base_copy(dir.path(), false);
  const std::u16string root = test::wide(dir / "Src");
  std::filesystem::remove(dir / "Src" / std::filesystem::path(u"ГлобальныйМодуль.1s"));
  EXPECT_EQ(prepare_src_global_module(root).error.rfind("src-global-module-unavailable", 0), 0u);
  test::write_file(dir / "Src" / std::filesystem::path(u"ГлобальныйМодуль.1s"),
                   "\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xe0 (\r\n");
  EXPECT_EQ(prepare_src_global_module(root).error.rfind("src-global-module-compile-failed:", 0),
            0u);
  EXPECT_EQ(prepare_src_global_module(test::wide(dir / "nowhere"))
                .error.rfind("src-global-module-unavailable", 0),
            0u);
}

TEST(GlobalModulePreparation, TheSessionTakesTheTaskOnceAndSharesItsPrograms) {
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
  ASSERT_TRUE(state.source_root_accepted);
  std::string first, second, error;
  ASSERT_TRUE(prepare_global_module(state, &first, &error)) << error;
  EXPECT_TRUE(state.global_module_future_taken);
  const auto program = state.session_runtime->global_ir_program;
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(prepare_global_module(state, &second, &error));
  EXPECT_EQ(first, second);
  EXPECT_EQ(state.session_runtime->global_ir_program, program) << "no second preparation";
  EXPECT_NE(first.find("ПриНачалеРаботыСистемы"), std::string::npos);
  EXPECT_FALSE(prepare_global_module(state, nullptr, &error));
}

TEST(GlobalModulePreparation, AConfigurationFileSessionHasNoModuleStreamYet) {
  test::FakeUserRegistry registry;
  State state(registry);
  std::string text = "old", error;
  EXPECT_FALSE(prepare_global_module(state, &text, &error));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(error, "md-global-module-unavailable");
}

}  // namespace
}  // namespace pelmora77
