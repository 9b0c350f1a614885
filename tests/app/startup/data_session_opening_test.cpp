// The data session of an entry: the background task opens the demo base's session, the provider
// is made once and kept, a task of an earlier entry is never adopted, and a damaged table is
// reported by the task and again where the provider is first asked for.
#include "app/startup/data_session_opening.h"

#include <gtest/gtest.h>

#include "app/startup/session_lifecycle.h"
#include "core/text/text.h"
#include "core/value/saved/saved_value_store.h"
#include "core/value/saved/saved_values_path.h"
#include "data/dbf/session/data_session.h"
#include "runtime/functions/system_parameters.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

class DataSessionOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_demo_base_copy(dir_.path(), true);
    state_.current_base_path = test::wide(dir_.path()) + u"/";
    state_.configuration_authority = kConfigurationSourceSrc;
    std::u16string message;
    ASSERT_TRUE(prepare_runtime_model(state_, state_.current_base_path, &message));
  }
  test::TempDir dir_;
  test::FakeUserRegistry registry_;
  State state_{registry_};
};

TEST_F(DataSessionOpening, TheBackgroundSessionIsAdoptedAndTheProviderKept) {
  start_background_data_session(state_, state_.current_base_path);
  ASSERT_NE(state_.background_data_session, nullptr);
  EXPECT_EQ(state_.background_data_session->entry_generation, state_.startup_generation);
  std::u16string error;
  const auto provider = acquire_application_data_session(state_, &error);
  ASSERT_NE(provider, nullptr) << std::string(error.begin(), error.end());
  ASSERT_NE(state_.data_session, nullptr);
  EXPECT_EQ(state_.data_session, state_.background_data_session->result->data_session)
      << "the background session was taken over, not opened again";
  EXPECT_EQ(acquire_application_data_session(state_), provider) << "made once";
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / std::filesystem::path(u"Настройки")));
  std::u16string message;
  EXPECT_TRUE(complete_on_demand_startup(state_, &message)) << "nothing pending";
  EXPECT_EQ(state_.on_demand_stage, 0);
}

TEST_F(DataSessionOpening, TheSettingsWatchOpensTheSessionClockOnceAndTheReleaseClosesIt) {
  ASSERT_TRUE(watch_user_settings_folder(state_));
  EXPECT_TRUE(state_.user_settings_watched);
  EXPECT_TRUE(state_.system_parameters_loaded);
  EXPECT_EQ(state_.session_system_parameters.database_poll_seconds, 10);
  EXPECT_GE(state_.date_last_seen.year, 2024);
  // Nothing saved yet: the working date is today and follows the calendar.
  const module::SystemParameters& parameters = state_.session_system_parameters;
  EXPECT_EQ(parameters.working_date.year, state_.date_last_seen.year);
  EXPECT_EQ(parameters.working_date.month, state_.date_last_seen.month);
  EXPECT_EQ(parameters.working_date.day, state_.date_last_seen.day);
  EXPECT_EQ(parameters.working_date_change_mode, 1);
  EXPECT_EQ(parameters.accounting.interval_begin.day, 1);
  EXPECT_EQ(parameters.accounting.interval_end.month, state_.date_last_seen.month);
  EXPECT_NE(state_.base_change_watch, nullptr);
  ASSERT_TRUE(state_.data_files_snapshot.valid);
  EXPECT_EQ(state_.data_files_snapshot.files.count(u"1SJOURN.DBF"), 1u);
  EXPECT_EQ(state_.data_files_snapshot.files.count(u"1zu7.lck"), 0u);
  // A second call keeps what is open.
  const auto watch = state_.base_change_watch;
  ASSERT_TRUE(watch_user_settings_folder(state_));
  EXPECT_EQ(state_.base_change_watch, watch);
  release_session_runtime(state_);
  EXPECT_FALSE(state_.user_settings_watched);
  EXPECT_FALSE(state_.system_parameters_loaded);
  EXPECT_EQ(state_.base_change_watch, nullptr);
  EXPECT_FALSE(state_.data_files_snapshot.valid);
}

TEST_F(DataSessionOpening, TheSettingsWatchReadsTheParametersTheUserSavedForThisBase) {
  state_.logged_in_user.name = u"Кладовщик";
  const std::u16string path =
      value::saved_values_file_path(state_.current_base_path, state_.logged_in_user.name);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path, value::saved_values_file_path(state_.current_base_path, u"Бухгалтер"))
      << "each user keeps parameters of his own";
  value::SavedValueStore store(path);
  std::string error;
  ASSERT_TRUE(store.open_directory(&error)) << error;
  value::V7Date today;
  today.year = 2026;
  today.month = 3;
  today.day = 14;
  module::SystemParameters saved = module::make_own_default_system_parameters(today);
  saved.working_date_change_mode = 0;
  saved.lock_wait_seconds = 7;
  module::SavedValue stored;
  module::encode_system_parameters(saved, &stored);
  ASSERT_TRUE(store.update(module::kSystemParametersValue, stored, &error)) << error;

  ASSERT_TRUE(watch_user_settings_folder(state_));
  const module::SystemParameters& parameters = state_.session_system_parameters;
  EXPECT_EQ(parameters.working_date.year, 2026);
  EXPECT_EQ(parameters.working_date.month, 3);
  EXPECT_EQ(parameters.working_date.day, 14) << "a fixed working date stays as saved";
  EXPECT_EQ(parameters.working_date_change_mode, 0);
  EXPECT_EQ(parameters.lock_wait_seconds, 7);
  release_session_runtime(state_);
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(path), ignored);
}

TEST_F(DataSessionOpening, ATaskOfAnEarlierEntryIsNotAdopted) {
  start_background_data_session(state_, state_.current_base_path);
  const auto earlier = state_.background_data_session;
  invalidate_startup_generation(state_);
  EXPECT_EQ(state_.background_data_session, nullptr);
  EXPECT_EQ(earlier->completion.load() == kBackgroundAbandoned ||
                earlier->completion.load() == kBackgroundFinished,
            true);
  EXPECT_FALSE(adopt_background_data_session(state_));
  const auto provider = acquire_application_data_session(state_);
  ASSERT_NE(provider, nullptr) << "opened in the foreground instead";
  {
    std::unique_lock lock(earlier->mutex);
    earlier->ready_changed.wait(lock, [&] { return earlier->ready; });
  }
  EXPECT_NE(state_.data_session, earlier->result->data_session);
}

TEST_F(DataSessionOpening, ADamagedTableIsReportedByTheTaskAndWhereTheProviderIsAsked) {
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("SC", 0) == 0 && entry.path().extension() == ".DBF") {
      test::write_file(entry.path(), "broken");
      break;
    }
  }
  start_background_data_session(state_, state_.current_base_path);
  const auto task = state_.background_data_session;
  {
    std::unique_lock lock(task->mutex);
    task->ready_changed.wait(lock, [&] { return task->ready; });
  }
  EXPECT_EQ(task->result->message.rfind(u"Ошибка фоновой подготовки DBF/CDX для списков: ", 0), 0u);
  std::u16string error;
  EXPECT_EQ(acquire_application_data_session(state_, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(DataSessionOpening, TheDetailedModelReplacesTheStartingOneOnceWhenDemanded) {
  std::u16string error;
  EXPECT_TRUE(demand_detailed_model(state_, &error)) << "nothing pending";
  EXPECT_EQ(state_.detailed_model_stage, 0);

  const auto starting = state_.model;
  state_.detailed_model_pending = true;
  state_.pending_source_adoptions = 2;
  ASSERT_TRUE(demand_detailed_model(state_, &error)) << std::string(error.begin(), error.end());
  EXPECT_EQ(state_.detailed_model_stage, 2);
  EXPECT_FALSE(state_.detailed_model_pending);
  EXPECT_NE(state_.model, starting);
  EXPECT_TRUE(state_.model_index_ready);
  EXPECT_EQ(state_.pending_source_adoptions, 0u);
  EXPECT_EQ(state_.model_identity.size(), 16u);
  EXPECT_EQ(runtime_binding_key(&state_).rfind(utf16_to_utf8(state_.model_identity) + ":", 0), 0u);

  // Wrong states fail with the state unchanged.
  struct Case {
    int32_t authority;
    bool root_accepted;
    bool md_ready;
    const char16_t* error;
  };
  const Case cases[] = {
      {kConfigurationSourceSrc, false, false, u"configuration-model-source-not-selected"},
      {kConfigurationSourceNone, true, false, u"configuration-model-source-not-selected"},
      {kConfigurationSourceMd, false, false, u"md-snapshot-model-unavailable"},
      {kConfigurationSourceMd, false, true, u""},
  };
  for (const Case& c : cases) {
    state_.configuration_authority = c.authority;
    state_.source_root_accepted = c.root_accepted;
    state_.md_snapshot_ready = c.md_ready;
    state_.detailed_model_pending = true;
    const auto before = state_.model;
    error.clear();
    EXPECT_EQ(demand_detailed_model(state_, &error), *c.error == u'\0');
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(state_.detailed_model_stage, *c.error == u'\0' ? 2 : 3);
    EXPECT_EQ(state_.model, before) << "a failed or configuration-file demand keeps the model";
  }
}

TEST(DataSessionOpeningWithoutModel, TheTaskRefusesAnUnreadyIndex) {
  const BackgroundDataSessionResult result = open_background_data_session(u"C:\\Base\\", nullptr);
  EXPECT_EQ(result.status_code, -1);
  EXPECT_EQ(result.message, u"Компактный индекс конфигурации не готов для provider.");
}

}  // namespace
}  // namespace pelmora77
