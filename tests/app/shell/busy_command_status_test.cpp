// The busy status of a card with a clock of the test's own: which member calls touch the status
// line, the whole seconds it shows, a status line changed by someone else, and the pending write
// or close of a card.
#include "app/shell/busy_command_status.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

class FakeCard : public BusyStatusCard {
 public:
  bool interactive() const override { return interactive_; }
  std::optional<std::u16string> status_text() const override { return status_; }
  void set_status_text(const std::u16string& text) override {
    status_ = text;
    ++writes_;
  }
  void dispatch_paints(int32_t limit) override {
    ++dispatches_;
    last_limit_ = limit;
  }
  bool interactive_ = true;
  std::optional<std::u16string> status_ = std::u16string(kBusyStatusText);
  int writes_ = 0;
  int dispatches_ = 0;
  int32_t last_limit_ = 0;
};

void calls(BusyCommandScope& scope, int count, uint64_t now, FakeCard& card) {
  for (int i = 0; i < count; ++i) tick_busy_command_status(scope, now, card);
}

TEST(BusyCommandStatus, EveryTwoHundredFiftySixthCallAfterAPauseCountsTheSeconds) {
  BusyCommandScope scope;
  FakeCard card;
  calls(scope, 1000, 5000, card);
  EXPECT_EQ(card.writes_, 0) << "a scope that is not busy does nothing";
  begin_busy_command(scope, 1000);
  calls(scope, 255, 3900, card);
  EXPECT_EQ(card.writes_, 0) << "255 calls only count";
  calls(scope, 1, 3900, card);
  EXPECT_EQ(card.writes_, 1);
  EXPECT_EQ(*card.status_, u"Выполняется команда… 2 с") << "2.9 s shows 2 whole seconds";
  EXPECT_EQ(card.dispatches_, 1);
  EXPECT_EQ(card.last_limit_, 32);
  // The next 256th call within 150 ms of the last check changes nothing.
  calls(scope, 256, 4049, card);
  EXPECT_EQ(card.writes_, 1);
  EXPECT_EQ(card.dispatches_, 1);
  calls(scope, 256, 4100, card);
  EXPECT_EQ(*card.status_, u"Выполняется команда… 3 с");
  // A nested command keeps the outer start; ending both leaves the scope idle.
  begin_busy_command(scope, 9000);
  end_busy_command(scope);
  calls(scope, 256, 4400, card);
  EXPECT_EQ(*card.status_, u"Выполняется команда… 3 с");
  end_busy_command(scope);
  EXPECT_EQ(scope.depth, 0);
}

TEST(BusyCommandStatus, AStatusLineChangedElsewhereOrACardNotInteractiveIsLeftAlone) {
  BusyCommandScope scope;
  FakeCard card;
  begin_busy_command(scope, 0);
  card.status_ = u"Записано";
  calls(scope, 256, 5000, card);
  EXPECT_EQ(*card.status_, u"Записано");
  EXPECT_EQ(card.dispatches_, 1) << "paints still go out";
  card.status_ = std::nullopt;
  calls(scope, 256, 6000, card);
  EXPECT_EQ(card.writes_, 0);
  card.interactive_ = false;
  card.status_ = std::u16string(kBusyStatusText);
  calls(scope, 256, 7000, card);
  EXPECT_EQ(card.writes_, 0);
  EXPECT_EQ(card.dispatches_, 2);
}

TEST(PendingCardAction, AWriteOrCloseIsTakenOnceAndABlockedOneWaits) {
  PendingCardAction action{true, 1, true};
  EXPECT_EQ(take_pending_card_command(action), std::nullopt);
  EXPECT_TRUE(action.pending) << "blocked: still pending";
  action.blocked = false;
  EXPECT_EQ(take_pending_card_command(action), kCardWriteCommand);
  EXPECT_FALSE(action.pending);
  EXPECT_EQ(take_pending_card_command(action), std::nullopt);
  action = {true, 7, false};
  EXPECT_EQ(take_pending_card_command(action), kCardCloseCommand);
}

}  // namespace
}  // namespace pelmora77
