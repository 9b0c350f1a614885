// The business session's start-up runtime over the demo base: the start installs the language
// session with the global module started in a headless card, reuses the session's prepared
// programs, and refuses to start without a data session.
#include "app/startup/session_startup_runtime.h"

#include <gtest/gtest.h>

#include "app/startup/session_lifecycle.h"
#include "app/startup/session_rights_policy.h"
#include "app/startup/stages/business_session_stage.h"
#include "core/text/text.h"
#include "data/form_gateway/form_gateway.h"
#include "forms/module/card_context.h"
#include "forms/module/card_module_runtime.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

class SessionStartupRuntime : public ::testing::Test {
 protected:
  void open(bool with_data) {
    test::write_demo_base_copy(dir_.path(), with_data);
    state_.current_base_path = test::wide(dir_.path()) + u"/";
    state_.configuration_authority = kConfigurationSourceSrc;
    start_startup_futures(state_, state_.current_base_path);
    std::u16string message;
    ASSERT_TRUE(prepare_runtime_model(state_, state_.current_base_path, &message));
  }
  // A background preparation that no start took must not outlive the test.
  void TearDown() override {
    if (state_.global_module_future.valid()) state_.global_module_future.wait();
  }
  test::BuildCompilerScope compiler_;
  test::TempDir dir_;
  test::FakeUserRegistry registry_;
  State state_{registry_};
};

TEST_F(SessionStartupRuntime, TheBusinessSessionStartsTheGlobalModuleInTheStartupRuntime) {
  open(true);
  std::u16string message;
  ASSERT_TRUE(start_business_session(state_, &message)) << utf16_to_utf8(message);
  ASSERT_NE(state_.language_session, nullptr);
  EXPECT_TRUE(state_.language_session->started);
  EXPECT_FALSE(state_.language_session->startup_running);
  ASSERT_NE(state_.language_session->global_module, nullptr);
  EXPECT_NE(state_.language_session->global_module->source_text.find("ПриНачалеРаботыСистемы"),
            std::string::npos);

  ASSERT_NE(state_.startup_runtime, nullptr);
  // The session holds a form gateway over its object runtime: the goods list reads through it.
  ASSERT_NE(state_.object_runtime, nullptr);
  ASSERT_NE(state_.form_gateway, nullptr);
  // The source tree's model names its objects by name; the list target takes the identifier.
  const application::MetadataObject* goods = nullptr;
  for (const application::MetadataObject& object : state_.model->objects) {
    if (object.name == u"Товары") goods = &object;
  }
  ASSERT_NE(goods, nullptr);
  application::FormListRequest list;
  list.kind = u"catalog";
  list.identifier = goods->id;
  list.common.set_page_size(10);
  const application::ObjectSessionRecord page = state_.form_gateway->read_list_page(list);
  EXPECT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
  EXPECT_FALSE(page.rows.empty());
  const forms::ApplicationCardContext& startup = *state_.startup_runtime;
  EXPECT_EQ(startup.description.title, "Инициализация сеанса");
  EXPECT_EQ(startup.description.identifier, "runtime.language-session-startup");
  EXPECT_EQ(startup.description.state[1], "global-session-startup");
  ASSERT_NE(startup.runtime, nullptr);
  ASSERT_NE(startup.session_state, nullptr);
  EXPECT_TRUE(startup.session_state->started);
  EXPECT_EQ(startup.session_state->start_code, startup.global_module_code);
  // The start event read the base's constants: the organisation's name and the main warehouse.
  EXPECT_TRUE(startup.global_module_code.empty() || startup.global_module_code == "ok")
      << startup.global_module_code;
  {
    std::lock_guard<std::recursive_mutex> lock(startup.session_state->mutex);
    const auto& globals = startup.session_state->global_variables;
    ASSERT_EQ(globals.count("глназваниеорганизации"), 1u);
    // The stored text keeps the constant's declared length of 50.
    const std::string name(globals.at("глназваниеорганизации").text());
    EXPECT_EQ(name.substr(0, name.find_last_not_of(' ') + 1), "ООО Пелмора");
    ASSERT_EQ(globals.count("глосновнойсклад"), 1u);
    EXPECT_EQ(globals.at("глосновнойсклад").value_kind(), value::kind::catalog_reference);
    EXPECT_EQ(globals.at("глчислосообщений").integer(), 1);  // the organisation's message
  }
  // The session's declared globals exist, and the prepared compiled program was reused.
  EXPECT_EQ(startup.session_state->global_variables.count("глчислосообщений"), 1u);
  EXPECT_EQ(startup.session_state->global_program, state_.session_runtime->global_ir_program);

  // Module code of the session reaches the windows collection of the state.
  module::RuntimeRequest create;
  create.kind = module::request_kind::create_object;
  create.name = "Окна";
  module::RuntimeResponse windows;
  startup.runtime->call(windows, create);
  ASSERT_TRUE(windows.ok) << windows.code;
  EXPECT_EQ(windows.value.text(), "windows/" + std::to_string(state_.session_identity));

  release_session_runtime(state_);
  EXPECT_EQ(state_.startup_runtime, nullptr);
}

TEST_F(SessionStartupRuntime, NoDataSessionNoStart) {
  open(false);
  forms::ApplicationCardContext runtime;
  std::string error;
  state_.metadata_index.reset();
  EXPECT_FALSE(prepare_session_startup_runtime(state_, runtime, module::RuntimeValue(), &error));
  EXPECT_EQ(error, "Подробная модель данных не готова для инициализации сеанса.");
  std::u16string message;
  EXPECT_FALSE(start_business_session(state_, &message));
  EXPECT_EQ(message, u"Подробная модель данных не готова для инициализации сеанса.");
  EXPECT_EQ(state_.language_session, nullptr);
  EXPECT_EQ(state_.startup_runtime, nullptr);
}

}  // namespace
}  // namespace pelmora77
