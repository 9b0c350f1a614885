// The idle processing tick: when it calls the registered procedure, when it stops the timer, and
// that a failing call ends only its own registration.
#include "app/shell/idle_processing.h"

#include <gtest/gtest.h>

#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {
namespace {

class IdleProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_procedure("ОбработатьОчередь", 1);
    ports_.state_ready = true;
    ports_.find_form = [this] { return form_; };
    ports_.kill_timer = [this] { ++kills_; };
    form_ = [this](const std::string& procedure) {
      called_.push_back(procedure);
      return code_;
    };
  }
  void register_procedure(const std::string& name, uint64_t sequence) {
    module::RuntimeSessionState::IdleCallbackRegistration registration;
    registration.procedure = name;
    registration.sequence = sequence;
    session_.idle_registration = registration;
  }
  IdleTickOutcome tick() { return run_idle_processing_tick(&session_, ports_); }

  module::RuntimeSessionState session_;
  IdleProcessingPorts ports_;
  IdleProcedureRunner form_;
  std::string code_ = "ok";
  std::vector<std::string> called_;
  int kills_ = 0;
};

TEST_F(IdleProcessingTest, TheProcedureRunsInAnOpenFormAndWaitsWithoutOne) {
  EXPECT_EQ(tick(), IdleTickOutcome::called);
  EXPECT_EQ(called_, std::vector<std::string>{"ОбработатьОчередь"});
  // Only a report or processing form open: nothing is called and the timer runs on.
  form_ = nullptr;
  EXPECT_EQ(tick(), IdleTickOutcome::no_form);
  EXPECT_EQ(kills_, 0);
  // No state, a closing state, a starting global module: skipped.
  ports_.state_ready = false;
  EXPECT_EQ(tick(), IdleTickOutcome::skipped);
  ports_.state_ready = true;
  session_.starting = true;
  EXPECT_EQ(tick(), IdleTickOutcome::skipped);
  session_.starting = false;
  EXPECT_EQ(run_idle_processing_tick(nullptr, ports_), IdleTickOutcome::skipped);
  // No registration any more: the timer is killed.
  session_.idle_registration.reset();
  EXPECT_EQ(tick(), IdleTickOutcome::no_registration);
  EXPECT_EQ(kills_, 1);
}

TEST_F(IdleProcessingTest, AFailingCallEndsItsRegistrationButNotOneThatReplacedIt) {
  code_ = "procedure-not-found";
  EXPECT_EQ(tick(), IdleTickOutcome::failed);
  EXPECT_FALSE(session_.idle_registration.has_value());
  EXPECT_EQ(session_.idle_failure_count, 1u);
  EXPECT_EQ(kills_, 1);

  // The procedure registers another one while it runs, then fails.
  register_procedure("Первая", 2);
  form_ = [this](const std::string&) {
    register_procedure("Вторая", 3);
    return std::string("runtime-error");
  };
  EXPECT_EQ(tick(), IdleTickOutcome::failed);
  ASSERT_TRUE(session_.idle_registration.has_value());
  EXPECT_EQ(session_.idle_registration->procedure, "Вторая");
  EXPECT_EQ(session_.idle_failure_count, 1u);
  EXPECT_EQ(kills_, 1);
}

TEST_F(IdleProcessingTest, ATickDuringTheCallDoesNotStartASecondOne) {
  IdleTickOutcome nested = IdleTickOutcome::called;
  form_ = [&](const std::string& procedure) {
    called_.push_back(procedure);
    // A modal dialog of the procedure runs its own message loop, and the timer ticks in it.
    nested = tick();
    return std::string("ok");
  };
  EXPECT_EQ(tick(), IdleTickOutcome::called);
  EXPECT_EQ(nested, IdleTickOutcome::skipped);
  EXPECT_EQ(called_.size(), 1u);
  form_ = [this](const std::string& procedure) {
    called_.push_back(procedure);
    return std::string("ok");
  };
  EXPECT_EQ(tick(), IdleTickOutcome::called) << "the guard is down again";
}

}  // namespace
}  // namespace pelmora77
