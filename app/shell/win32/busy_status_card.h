// A card window as the busy tick sees it: its status line control, its visibility and
// interactive flag, the session's frozen output, and its waiting paints; and the post of a
// card's pending write or close.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app/launcher/state/application_state.h"
#include "app/shell/busy_command_status.h"

namespace pelmora77 {

class Win32BusyStatusCard : public BusyStatusCard {
 public:
  // state may be null (no application state); status_line may be null (no status line).
  Win32BusyStatusCard(const State* state, HWND card, HWND status_line, bool interactive_flag)
      : state_(state),
        card_(card),
        status_line_(status_line),
        interactive_flag_(interactive_flag) {}

  bool interactive() const override;
  std::optional<std::u16string> status_text() const override;
  void set_status_text(const std::u16string& text) override;
  // Only a card window of the calling thread; a WM_QUIT met on the way is posted again and ends
  // the dispatching.
  void dispatch_paints(int32_t limit) override;

 private:
  const State* state_;
  HWND card_;
  HWND status_line_;
  bool interactive_flag_;
};

// The busy tick with the tick count of the system.
void tick_busy_command_status(BusyCommandScope& scope, BusyStatusCard& card);

// Posts WM_COMMAND 1305 ("Записать") or 1306 ("Закрыть") to the card when its request is pending
// and not blocked; the request is cleared even when the card is gone.
void run_pending_card_action(PendingCardAction& action, HWND card);

}  // namespace pelmora77
