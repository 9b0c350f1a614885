// The message profile scope: categories, the limit of open scopes, the gaps between geometry
// messages; and the action profile that only resets.
#include "app/shell/message_profile.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(MessageProfile, MessagesFallIntoTheirCategories) {
  using C = MessageProfileCategory;
  const struct {
    uint32_t message;
    uintptr_t timer;
    C category;
  } cases[] = {{0x0113, 24923, C::card_change_badge_timer},
               {0x0113, 1572, C::list_timer_1572},
               {0x0113, 1573, C::list_timer_1573},
               {0x0113, 1571, C::other_timer},
               {0x0003, 0, C::move},
               {0x0216, 0, C::moving},
               {0x0005, 0, C::size},
               {0x0214, 0, C::sizing},
               {0x0046, 0, C::position_changing},
               {0x0047, 0, C::position_changed},
               {0x0083, 0, C::nc_calc_size},
               {0x0085, 0, C::nc_paint},
               {0x0014, 0, C::erase_background},
               {0x000F, 0, C::paint},
               {0x0020, 0, C::set_cursor},
               {0x02E0, 0, C::dpi_changed},
               {0x0231, 0, C::enter_size_move},
               {0x0232, 0, C::exit_size_move},
               {0x0111, 24923, C::other}};
  for (const auto& c : cases)
    EXPECT_EQ(message_profile_category(c.message, c.timer), c.category) << c.message;
}

TEST(MessageProfile, ScopesOpenUpToTheLimitAndMeasureGeometryGaps) {
  MessageProfile profile;
  int64_t now = 100;
  profile.counter = [&] { return now; };
  profile.thread_cycles = [] { return uint64_t{7}; };
  {
    MessageProfileScope inert(&profile, 0x000F, 0);
    EXPECT_FALSE(inert.active()) << "a disabled profile";
    MessageProfileScope none(nullptr, 0x000F, 0);
    EXPECT_FALSE(none.active());
  }
  profile.enabled = true;
  {
    MessageProfileScope move(&profile, 0x0003, 0);
    EXPECT_TRUE(move.active());
    EXPECT_EQ(profile.slots[0].category, MessageProfileCategory::move);
    EXPECT_EQ(profile.slots[0].start, 100);
    EXPECT_EQ(profile.slots[0].cycle_start, 7u);
    now = 130;
    MessageProfileScope changed(&profile, 0x0047, 0);
    now = 140;
    MessageProfileScope paint(&profile, 0x000F, 0);  // no geometry message
    EXPECT_EQ(profile.depth, 3);
  }
  EXPECT_EQ(profile.depth, 0);
  now = 150;
  { MessageProfileScope moving(&profile, 0x0216, 0); }
  EXPECT_EQ(profile.geometry_count, 3u);
  EXPECT_EQ(profile.largest_geometry_gap, 30);

  std::vector<std::unique_ptr<MessageProfileScope>> open;
  for (int i = 0; i < kMessageProfileSlots + 2; ++i)
    open.push_back(std::make_unique<MessageProfileScope>(&profile, 0x000F, 0));
  EXPECT_EQ(profile.depth, kMessageProfileSlots);
  EXPECT_EQ(profile.overflow_count, 2u);
  EXPECT_FALSE(open.back()->active());
  open.clear();
  EXPECT_EQ(profile.depth, 0);
}

TEST(MessageProfile, AnActionProfileOnlyResets) {
  ActionProfile profile;
  EXPECT_FALSE(profile.collecting);
  EXPECT_EQ(profile.outcome, "failed");
  profile.outcome = "ok";
  profile.phase_counts[2] = 5;
  write_action_total_trace(profile);
  EXPECT_EQ(profile.outcome, "failed");
  EXPECT_EQ(profile.phase_counts[2], 0u);
  uint64_t slot = 0;
  stamp_start_tick(slot);
  EXPECT_GT(slot, 0u);
}

}  // namespace
}  // namespace pelmora77
