// The start-up tasks: results and exceptions reach the waiter, and the UI side can abandon the
// data session thread before or after it finished.
#include "app/launcher/state/startup_background_tasks.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/launcher/state/application_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

TEST(StartupBackgroundTasks, PreloadAndGlobalModuleResultsAndExceptions) {
  auto preload = start_preload_task<int>([] { return 7; });
  auto global = start_global_module_task<std::string>(
      []() -> std::string { throw std::runtime_error("module"); });
  EXPECT_EQ(preload.get(), 7);
  EXPECT_THROW(global.get(), std::runtime_error);
}

// An opener that waits until the test lets it finish.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};
  DataSessionOpener opener(int32_t status) {
    auto waiting = opened;
    return [waiting, status](const std::u16string& folder,
                             const std::shared_ptr<const ApplicationModel>&) {
      waiting.wait();
      BackgroundDataSessionResult result;
      result.status_code = status;
      result.message = folder;
      return result;
    };
  }
};

void wait_finished(BackgroundDataSessionTask& task) {
  std::unique_lock lock(task.mutex);
  task.ready_changed.wait(lock, [&] { return task.ready; });
}

TEST(StartupBackgroundTasks, DataSessionFinishesThenIsCollected) {
  test::FakeUserRegistry registry;
  State state(registry);
  Gate gate;
  state.background_data_session = start_background_data_session_thread(
      state.background_data_session_future, u"C:\\Base\\", nullptr, 0, gate.opener(5));
  auto task = state.background_data_session;
  EXPECT_EQ(task->completion.load(), kBackgroundRunning);
  gate.open.set_value();
  const BackgroundDataSessionResult result = state.background_data_session_future.get();
  EXPECT_EQ(result.status_code, 5);
  EXPECT_EQ(result.message, u"C:\\Base\\");
  wait_finished(*task);
  while (task->completion.load() == kBackgroundRunning) std::this_thread::yield();
  EXPECT_EQ(task->completion.load(), kBackgroundFinished);
  EXPECT_TRUE(abandon_background_data_session(state)) << "it had finished";
  EXPECT_EQ(state.background_data_session, nullptr);
  EXPECT_FALSE(abandon_background_data_session(state)) << "nothing left to abandon";
}

TEST(StartupBackgroundTasks, AbandonedWhileRunningStaysAbandoned) {
  test::FakeUserRegistry registry;
  State state(registry);
  Gate gate;
  state.background_data_session = start_background_data_session_thread(
      state.background_data_session_future, u"C:\\Base\\", nullptr, 0, gate.opener(1));
  auto task = state.background_data_session;
  task->notification_target = true;
  EXPECT_FALSE(abandon_background_data_session(state));
  gate.open.set_value();
  wait_finished(*task);
  EXPECT_EQ(task->completion.load(), kBackgroundAbandoned);
  ASSERT_TRUE(task->result.has_value());
  EXPECT_EQ(task->result->status_code, 1);
}

TEST(StartupBackgroundTasks, NotifiedFinishAndThrowingOpener) {
  std::future<BackgroundDataSessionResult> slot;
  auto task = start_background_data_session_thread(
      slot, u"C:\\B\\", nullptr, 0,
      [](const std::u16string&, const std::shared_ptr<const ApplicationModel>&)
          -> BackgroundDataSessionResult { throw std::bad_alloc(); });
  const BackgroundDataSessionResult result = slot.get();
  EXPECT_NE(result.status_code, 0) << "a throwing opener is a failed start, not a crash";
  wait_finished(*task);

  Gate gate;
  auto notified =
      start_background_data_session_thread(slot, u"C:\\B\\", nullptr, 0, gate.opener(0));
  notified->notification_target = true;
  gate.open.set_value();
  slot.get();
  wait_finished(*notified);
  while (notified->completion.load() == kBackgroundRunning) std::this_thread::yield();
  EXPECT_EQ(notified->completion.load(), kBackgroundFinishedNotified);
}

}  // namespace
}  // namespace pelmora77
