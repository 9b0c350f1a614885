// Opening the object card of the selected row of a list or journal window: an open card of the
// same object is brought forward instead of opening a second one; otherwise the card opens
// inside a PendingFormOpen scope, so that the card-showing code reports which card it produced.
// The list window (list forms' work) describes itself through IListCardSource; the card
// windows and their opening (object forms' work) are reached through the two seams below.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app/launcher/state/application_state.h"
#include "app/shell/card_opening.h"

namespace pelmora77 {

// A row of a list as the opener needs it.
struct ListCardRow {
  data::ObjectKey key;  // the row's own key; an empty kind means the list's kind applies
  std::u16string identity;
};

class IListCardSource {
 public:
  virtual ~IListCardSource() = default;
  // The list always opens a new card (its first flag).
  virtual bool always_new_card() const = 0;
  virtual std::optional<ListCardRow> selected_row() const = 0;
  virtual std::u16string kind() const = 0;
  virtual std::u16string type_name() const = 0;
  virtual FormOpenResult& last_result() = 0;
  // The list window still belongs to this list state.
  virtual bool owns(HWND list) const = 0;
  // Null when the list has no status line.
  virtual void set_status_text(const std::u16string& text) = 0;
  virtual bool has_status_line() const = 0;
};

// The object a live, usable card window shows; none for other windows (object forms' seam).
std::optional<data::ObjectKey> card_window_object(HWND window);
// Opens the row's card (object forms' seam); true when a card was opened.
bool open_card_target(State& state, HWND list, IListCardSource& source, int32_t open_mode);

FormOpenResult open_selected_row_card(State& state, HWND list, IListCardSource& source,
                                      int32_t open_mode);

// The thread's card-opening flag: while set, every opening makes a new card.
bool card_opening_flag();

}  // namespace pelmora77
