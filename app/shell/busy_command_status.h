// The busy status of a card and its pending write or close. While a long module command of a card
// runs on the UI thread, the card's module runtime ticks its busy scope on every member call of
// module code; every 256th call, at most every 150 ms, the card's status line counts the whole
// seconds since the command began and the card's waiting paints are dispatched, so that the
// window does not look frozen. A write or close that module code asked for during a form action
// is carried out once the action has finished.
//
// Promises: a scope that is not busy costs nothing; 255 of 256 calls only count; a status line
// that someone else changed meanwhile is left alone; at most 32 paints are dispatched per tick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora77 {

inline constexpr char16_t kBusyStatusText[] = u"Выполняется команда…";

// The busy scope of a card's module runtime; its owner begins and ends it.
struct BusyCommandScope {
  int32_t depth = 0;  // 0: not busy
  uint32_t call_counter = 0;
  uint64_t command_start = 0;  // milliseconds
  uint64_t last_check = 0;     // milliseconds
  std::u16string status_text = kBusyStatusText;
};

// The card as the busy tick sees it.
class BusyStatusCard {
 public:
  virtual ~BusyStatusCard() = default;
  // The card window exists, is visible and interactive, and the session's output is not frozen.
  virtual bool interactive() const = 0;
  // The status line's current text; none when the card has no status line.
  virtual std::optional<std::u16string> status_text() const = 0;
  virtual void set_status_text(const std::u16string& text) = 0;
  // Dispatches at most the given number of the card window's waiting paints.
  virtual void dispatch_paints(int32_t limit) = 0;
};

// Begins the outermost command (or nests one more); ends one level. The status text starts
// anew with each outermost command.
void begin_busy_command(BusyCommandScope& scope, uint64_t now);
void end_busy_command(BusyCommandScope& scope);

// One member call of module code at the time now (milliseconds).
void tick_busy_command_status(BusyCommandScope& scope, uint64_t now, BusyStatusCard& card);

// "Выполняется команда… 2 с" for 2.9 s.
std::u16string busy_status_text(uint64_t elapsed_milliseconds);

// A write (action 1) or close (anything else) requested by module code during a form action.
struct PendingCardAction {
  bool pending = false;
  int32_t action = 0;
  bool blocked = false;
};

inline constexpr int32_t kCardWriteCommand = 1305;  // "Записать"
inline constexpr int32_t kCardCloseCommand = 1306;  // "Закрыть"

// The command to post to the card now that its action finished, clearing the request; none while
// nothing is pending or the request is blocked.
std::optional<int32_t> take_pending_card_command(PendingCardAction& action);

}  // namespace pelmora77
