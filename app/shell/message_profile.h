// Diagnostic instruments that change nothing the program does: the message profile scope, which
// measures how long the UI thread spends in the window messages that matter for responsiveness
// (moves, sizes, paints, timers) while the diagnostic window subclass keeps a profile enabled;
// the action profile that card opening and object writing build (never collecting, so ending it
// only resets it); and the start-up stage marks, which record nothing.
//
// Promises: a scope over a missing or disabled profile, or over a full one (24 open scopes), is
// inert apart from the overflow count; a scope never throws. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace pelmora77 {

inline constexpr int32_t kMessageProfileSlots = 24;

// Message categories of a scope, by message and, for WM_TIMER, by timer id.
enum class MessageProfileCategory : uint8_t {
  card_change_badge_timer = 0,  // WM_TIMER 24923
  list_timer_1572 = 1,
  list_timer_1573 = 2,
  other_timer = 3,
  move = 4,
  moving = 5,
  size = 6,
  sizing = 7,
  position_changing = 8,
  position_changed = 9,
  nc_calc_size = 10,
  nc_paint = 11,
  erase_background = 12,
  paint = 13,
  set_cursor = 14,
  dpi_changed = 15,
  enter_size_move = 16,
  exit_size_move = 17,
  other = 18,
};

MessageProfileCategory message_profile_category(uint32_t message, uintptr_t timer_id);

struct MessageProfileSlot {
  MessageProfileCategory category = MessageProfileCategory::other;
  int64_t start = 0;         // performance counter
  uint64_t cycle_start = 0;  // the thread's processor time
  std::array<uint64_t, 3> values{};
};

struct MessageProfile {
  bool enabled = false;
  int32_t depth = 0;
  uint64_t overflow_count = 0;
  std::array<MessageProfileSlot, kMessageProfileSlots> slots{};
  // The window-geometry messages: the counter at the last one, the largest gap between two, and
  // how many there were.
  int64_t last_geometry = 0;
  bool geometry_seen = false;
  int64_t largest_geometry_gap = 0;
  uint64_t geometry_count = 0;
  // The clocks; the steady clock and the thread's processor time unless a test gives its own.
  std::function<int64_t()> counter;
  std::function<uint64_t()> thread_cycles;
};

class MessageProfileScope {
 public:
  MessageProfileScope(MessageProfile* profile, uint32_t message, uintptr_t timer_id);
  // Closes the slot the scope opened.
  ~MessageProfileScope();
  MessageProfileScope(const MessageProfileScope&) = delete;
  MessageProfileScope& operator=(const MessageProfileScope&) = delete;

  bool active() const { return slot_ >= 0; }

 private:
  MessageProfile* profile_ = nullptr;
  int32_t slot_ = -1;
};

// The profile of one opened card or written object: nothing turns collecting on.
struct ActionProfile {
  bool collecting = false;
  std::string outcome = "failed";
  std::array<uint64_t, 8> phase_totals{};
  std::array<uint64_t, 8> phase_counts{};
};

// Ends a profiled action; without collecting it only resets the record.
void write_action_total_trace(ActionProfile& profile);

// A stage mark of the start-up timing ("controls-created", "before-open-event", ...); records
// nothing.
void mark_startup_stage(const char* stage);
// Stores the system's tick count (milliseconds) in the slot.
void stamp_start_tick(uint64_t& slot);

}  // namespace pelmora77
