// The message profile scope, the action profile and the start-up stage marks.
#include "app/shell/message_profile.h"

#include <algorithm>
#include <chrono>

#include "platform/thread_cpu_time.h"

namespace pelmora77 {
namespace {

// The window messages by their numbers (the same on every Windows build).
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmEraseBackground = 0x0014;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmPositionChanging = 0x0046;
constexpr uint32_t kWmPositionChanged = 0x0047;
constexpr uint32_t kWmNcCalcSize = 0x0083;
constexpr uint32_t kWmNcPaint = 0x0085;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmSizing = 0x0214;
constexpr uint32_t kWmMoving = 0x0216;
constexpr uint32_t kWmEnterSizeMove = 0x0231;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmDpiChanged = 0x02E0;

bool geometry_message(uint32_t message) {
  return message == kWmMove || message == kWmPositionChanging || message == kWmPositionChanged ||
         message == kWmMoving;
}

int64_t steady_counter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

MessageProfileCategory message_profile_category(uint32_t message, uintptr_t timer_id) {
  using C = MessageProfileCategory;
  switch (message) {
    case kWmTimer:
      if (timer_id == 24923) return C::card_change_badge_timer;
      if (timer_id == 1572) return C::list_timer_1572;
      if (timer_id == 1573) return C::list_timer_1573;
      return C::other_timer;
    case kWmMove:
      return C::move;
    case kWmMoving:
      return C::moving;
    case kWmSize:
      return C::size;
    case kWmSizing:
      return C::sizing;
    case kWmPositionChanging:
      return C::position_changing;
    case kWmPositionChanged:
      return C::position_changed;
    case kWmNcCalcSize:
      return C::nc_calc_size;
    case kWmNcPaint:
      return C::nc_paint;
    case kWmEraseBackground:
      return C::erase_background;
    case kWmPaint:
      return C::paint;
    case kWmSetCursor:
      return C::set_cursor;
    case kWmDpiChanged:
      return C::dpi_changed;
    case kWmEnterSizeMove:
      return C::enter_size_move;
    case kWmExitSizeMove:
      return C::exit_size_move;
    default:
      return C::other;
  }
}

MessageProfileScope::MessageProfileScope(MessageProfile* profile, uint32_t message,
                                         uintptr_t timer_id)
    : profile_(profile) {
  if (profile == nullptr || !profile->enabled) return;
  if (profile->depth >= kMessageProfileSlots) {
    ++profile->overflow_count;
    return;
  }
  slot_ = profile->depth++;
  const int64_t now = profile->counter ? profile->counter() : steady_counter();
  MessageProfileSlot& slot = profile->slots[static_cast<size_t>(slot_)];
  slot.category = message_profile_category(message, timer_id);
  slot.start = now;
  slot.cycle_start =
      profile->thread_cycles ? profile->thread_cycles() : platform::thread_cpu_time_100ns();
  slot.values = {};
  if (!geometry_message(message)) return;
  if (profile->geometry_seen)
    profile->largest_geometry_gap =
        std::max(profile->largest_geometry_gap, now - profile->last_geometry);
  profile->geometry_seen = true;
  profile->last_geometry = now;
  ++profile->geometry_count;
}

MessageProfileScope::~MessageProfileScope() {
  if (slot_ >= 0 && profile_->depth > 0) --profile_->depth;
}

void write_action_total_trace(ActionProfile& profile) { profile = ActionProfile(); }

void mark_startup_stage(const char*) {}

void stamp_start_tick(uint64_t& slot) {
  slot = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace pelmora77
