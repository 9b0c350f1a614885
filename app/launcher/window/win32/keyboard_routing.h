// The main loop's keyboard pre-filter: every message is offered, in a fixed order, to the
// keyboard routers of the windows that own keys (cards, lists, tabular views, the table search,
// forms) before it is translated; the runtime shell's Ctrl+F11 and Ctrl+F12 are handled here.
// The routers are installed by the windows' own code; a router that is not installed is skipped.
#pragma once

#include <windows.h>

namespace pelmora77 {

using KeyboardRouter = bool (*)(MSG& message);

struct KeyboardRouters {
  KeyboardRouter card = nullptr;                  // card windows
  KeyboardRouter list_card_tabular = nullptr;     // list, card and tabular-view windows
  KeyboardRouter end_card_cell_editor = nullptr;  // Escape in a card's in-place cell editor
  KeyboardRouter table_search = nullptr;          // the table search control
  KeyboardRouter list_window = nullptr;           // list-window keys
  KeyboardRouter form = nullptr;                  // form keys
};

// The routers in use on the UI thread.
KeyboardRouters& keyboard_routers();

// The pre-filter given to the main loop with the application state as data; true when the
// message was consumed.
bool route_card_keyboard(MSG& message, void* state);

}  // namespace pelmora77
