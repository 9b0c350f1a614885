// The session clock over the demo base in windows: a table that another process changes is
// noticed through the watch and the snapshot of the base's files, and the open list windows are
// asked to refresh; a new day under the automatic change mode stores the new working date in the
// base's saved values.
#include "app/shell/win32/session_clock_services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/launcher/state/win32/session_hooks.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "app/startup/data_session_opening.h"
#include "core/value/saved/saved_value_store.h"
#include "core/value/saved/saved_values_path.h"
#include "platform/child_process.h"
#include "runtime/functions/system_parameters_store.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

int list_refreshes = 0;

LRESULT CALLBACK counting_list_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_COMMAND && LOWORD(w) == kListRefreshCommand) ++list_refreshes;
  return DefWindowProcW(window, message, w, l);
}

void pump_clock_messages(DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  MSG message;
  do {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  } while (GetTickCount64() < deadline);
}

class SessionClockServices : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_demo_base_copy(dir_.path(), true);
    state_.current_base_path = test::wide(dir_.path()) + u"\\";
    ASSERT_TRUE(watch_user_settings_folder(state_));
    ASSERT_NE(state_.base_change_watch, nullptr);
    WNDCLASSW list_class{};
    list_class.lpfnWndProc = counting_list_proc;
    list_class.hInstance = GetModuleHandleW(nullptr);
    list_class.lpszClassName = kApplicationListClass;
    RegisterClassW(&list_class);
    list_ = CreateWindowExW(0, kApplicationListClass, L"Товары", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                            100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(list_, nullptr);
    other_ = CreateWindowExW(0, L"STATIC", L"Отчёт", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    register_runtime_window(state_, list_, u"runtime.list", false, {});
    register_runtime_window(state_, other_, u"runtime.report", false, {});
    list_refreshes = 0;
  }
  void TearDown() override {
    DestroyWindow(list_);
    DestroyWindow(other_);
    close_user_settings_watch(state_);
  }
  // A tick as if the poll interval had just passed.
  void tick_after_interval() {
    state_.last_poll_tick = 0;
    session_clock_tick(state_);
    pump_clock_messages(50);
  }

  test::TempDir dir_;
  test::FakeUserRegistry registry_;
  State state_{registry_};
  HWND list_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(SessionClockServices, ATableChangedByAnotherProcessRefreshesTheOpenLists) {
  tick_after_interval();
  EXPECT_EQ(list_refreshes, 0) << "nothing changed yet";
  const BaseFileSnapshot before = state_.data_files_snapshot;
  ASSERT_TRUE(before.valid);
  ASSERT_EQ(before.files.count(u"1SCONST.DBF"), 1u);

  // Another process appends to the constants table, as a writer of another session would.
  platform::ChildProcess writer;
  const std::u16string table = state_.current_base_path + u"1SCONST.DBF";
  const std::string exe = TABLE_WRITER_PROBE_EXE;
  ASSERT_TRUE(writer.start(std::u16string(exe.begin(), exe.end()), {table}));
  ASSERT_EQ(writer.wait(30000), std::optional<uint32_t>(0)) << "the writer process failed";
  pump_clock_messages(200);

  tick_after_interval();
  EXPECT_EQ(list_refreshes, 1);
  EXPECT_FALSE(same_base_files(before, state_.data_files_snapshot));
  EXPECT_GT(state_.data_files_snapshot.files.at(u"1SCONST.DBF").size,
            before.files.at(u"1SCONST.DBF").size);
  // The change was taken in: the next tick refreshes nothing.
  tick_after_interval();
  EXPECT_EQ(list_refreshes, 1);
}

TEST_F(SessionClockServices, ANewDayUnderTheAutomaticModeStoresTheWorkingDate) {
  state_.session_system_parameters.working_date_change_mode = kWorkingDateAutomatic;
  state_.session_system_parameters.working_date = {2020, 5, 5};
  state_.date_last_seen = {2020, 5, 5};
  session_clock_tick(state_);
  const LocalDate today = local_today();
  EXPECT_EQ(state_.date_last_seen.day, today.day);
  const value::V7Date& date = state_.session_system_parameters.working_date;
  EXPECT_EQ(date.year, today.year);
  EXPECT_EQ(date.month, today.month);
  EXPECT_EQ(date.day, today.day);
  value::SavedValueStore store(
      value::saved_values_file_path(state_.current_base_path, state_.logged_in_user.name));
  module::SystemParameters stored;
  std::string detail;
  ASSERT_TRUE(module::read_system_parameters(store, {2000, 1, 1}, &stored, &detail)) << detail;
  EXPECT_EQ(detail, "saved-system-parameters");
  EXPECT_EQ(stored.working_date.year, today.year);
  EXPECT_EQ(stored.working_date.day, today.day);
}

}  // namespace
}  // namespace pelmora77
