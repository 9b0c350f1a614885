// The session clock's rules with a clock of the test's own: the change of day and the working
// date by the session's change mode, and the poll that refreshes open lists when another writer
// changed the base's table files.
#include "app/shell/session_clock_tick.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/directory_change_watch.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

class SessionClockTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(dir_ / "SC20.DBF", "rows");
    state_.current_base_path = test::wide(dir_.path());
    state_.system_parameters_loaded = true;
    state_.date_last_seen = {2026, 12, 17};
    state_.session_system_parameters.working_date = {2026, 12, 17};
    state_.session_system_parameters.database_poll_seconds = 10;
    state_.data_files_snapshot = snapshot_base_files(state_.current_base_path);
    state_.base_change_watch = platform::DirectoryChangeWatch::open(state_.current_base_path);
    services_.now_milliseconds = [this] { return now_; };
    services_.today = [this] { return today_; };
    services_.confirm_new_working_date = [this] {
      ++questions_;
      return answer_;
    };
    services_.write_parameters = [this](const module::SystemParameters& parameters) {
      written_ = parameters;
      return write_succeeds_;
    };
    services_.apply_ui_settings_to_open_windows = [this] { ++applied_; };
    services_.refresh_open_lists = [this] { ++refreshes_; };
  }
  SessionClockTick tick() { return run_session_clock_tick(state_, services_); }
  void append(const char* name, const char* bytes) {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::app);
    out << bytes;
  }

  test::TempDir dir_;
  test::FakeUserRegistry registry_;
  State state_{registry_};
  SessionClockServices services_;
  uint64_t now_ = 0;
  LocalDate today_{2026, 12, 17};
  bool answer_ = false;
  bool write_succeeds_ = true;
  int questions_ = 0;
  int applied_ = 0;
  int refreshes_ = 0;
  module::SystemParameters written_;
};

TEST_F(SessionClockTickTest, ANewDayMovesTheWorkingDateAsTheChangeModeSays) {
  struct Case {
    const char* name;
    uint64_t mode;
    bool answer;
    bool write_succeeds;
    int questions;
    bool set;
  };
  const Case cases[] = {
      {"automatic", kWorkingDateAutomatic, false, true, 0, true},
      {"asked, yes", kWorkingDateAsk, true, true, 1, true},
      {"asked, no", kWorkingDateAsk, false, true, 1, false},
      {"never", 0, true, true, 0, false},
      {"automatic, failed write", kWorkingDateAutomatic, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.date_last_seen = {2026, 12, 17};
    state_.session_system_parameters.working_date = {2026, 12, 17, 9, 30, 0};
    state_.session_system_parameters.working_date_change_mode = c.mode;
    questions_ = applied_ = 0;
    answer_ = c.answer;
    write_succeeds_ = c.write_succeeds;
    today_ = {2026, 12, 18};
    const SessionClockTick first = tick();
    EXPECT_TRUE(first.new_day);
    EXPECT_EQ(first.working_date_set, c.set);
    EXPECT_EQ(questions_, c.questions);
    EXPECT_EQ(applied_, c.set ? 1 : 0);
    const value::V7Date& date = state_.session_system_parameters.working_date;
    if (c.set) {
      EXPECT_EQ(date.day, 18);
      EXPECT_EQ(date.hour, 0) << "today at 00:00:00";
      EXPECT_EQ(date.minute, 0);
    } else {
      EXPECT_EQ(date.day, 17) << "the working date stays";
      EXPECT_EQ(date.hour, 9);
    }
    // The same day again: no second question, whatever the answer was.
    const SessionClockTick second = tick();
    EXPECT_FALSE(second.new_day);
    EXPECT_EQ(questions_, c.questions);
  }
}

TEST_F(SessionClockTickTest, NothingRunsBeforeTheParametersOrWhileTheSessionEnds) {
  today_ = {2026, 12, 18};
  now_ = 60000;
  state_.session_system_parameters.working_date_change_mode = kWorkingDateAutomatic;
  state_.system_parameters_loaded = false;
  EXPECT_FALSE(tick().new_day);
  state_.system_parameters_loaded = true;
  state_.session_ending = true;
  EXPECT_FALSE(tick().new_day);
  EXPECT_FALSE(tick().polled);
  state_.session_ending = false;
  EXPECT_TRUE(tick().new_day);
}

TEST_F(SessionClockTickTest, AChangedTableRefreshesTheListsOncePerPollInterval) {
  ASSERT_NE(state_.base_change_watch, nullptr);
  append("SC20.DBF", " and more");
  now_ = 9999;
  EXPECT_FALSE(tick().polled) << "the interval has not passed";
  EXPECT_EQ(refreshes_, 0);
  now_ = 10000;
  const SessionClockTick changed = tick();
  EXPECT_TRUE(changed.polled);
  EXPECT_TRUE(changed.data_changed);
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(state_.data_files_snapshot.files.at(u"SC20.DBF").size, 13u);
  // Nothing new: the watch is quiet.
  now_ = 20000;
  EXPECT_FALSE(tick().data_changed);
  EXPECT_EQ(refreshes_, 1);
  // A file that is no table fires the watch, but the tables are the same.
  append("users.usr", "x");
  now_ = 30000;
  const SessionClockTick other = tick();
  EXPECT_TRUE(other.polled);
  EXPECT_FALSE(other.data_changed);
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(SessionClockTickTest, APollIntervalOfZeroOrNoWatchTurnsThePollOff) {
  append("SC20.DBF", "more");
  now_ = 1000000;
  state_.session_system_parameters.database_poll_seconds = 0;
  EXPECT_FALSE(tick().polled);
  state_.session_system_parameters.database_poll_seconds = 10;
  state_.base_change_watch.reset();
  const SessionClockTick unwatched = tick();
  EXPECT_TRUE(unwatched.polled);
  EXPECT_FALSE(unwatched.data_changed);
  EXPECT_EQ(refreshes_, 0);
}

}  // namespace
}  // namespace pelmora77
