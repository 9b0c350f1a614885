// The runtime windows of a session as the application state keeps them: one entry per window that
// the runtime opened for the user (cards, lists, journals, reports, views), in registration order,
// with the window's stable key, icon colours, binding tag, its own instance and the instance of
// the window that opened it; and the queue of context objects whose release waits until no
// module or editor operation runs. Plain values only: window code (app/shell/win32/) fills them.
//
// Promises:
//  - An entry is born with an empty binding tag, a null owner and the link kind none.
//  - run_deferred_releases never releases while the busy depth is not 0, releases in order of
//    arrival, skips records without an object or a function, and leaves records queued by a
//    release for the next run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77 {

class State;

// A window together with the process-unique number stored on it; both 0 for the null instance.
struct RuntimeWindowInstance {
  void* window = nullptr;
  uint32_t number = 0;
  bool operator==(const RuntimeWindowInstance&) const = default;
};

// How the owner relates to a window.
enum class RuntimeWindowLink : int32_t { none = 0, opened_from = 1, owned = 2, choice = 3 };

struct RuntimeWindowEntry {
  void* window = nullptr;
  std::u16string key;
  // The semantic icon colours given at registration (left, right) and whether they are given.
  uint8_t icon_left = 0;
  uint8_t icon_right = 0;
  bool icon_present = false;
  std::string binding_tag;
  RuntimeWindowInstance instance;
  RuntimeWindowInstance owner;
  RuntimeWindowLink link = RuntimeWindowLink::none;
};

// A context object whose deletion waits for the shell (WM_APP+0x83).
struct DeferredRelease {
  void* object = nullptr;
  void (*release)(void*) = nullptr;
  std::u16string label;  // "card" or "list"
};

// Takes the whole queue and releases it unless an operation is running (busy depth not 0).
void run_deferred_releases(State& state);

// The first entry of the window, or null.
RuntimeWindowEntry* find_runtime_window_entry(State& state, const void* window);

// Stores the tag in the window's first entry; false when the window is null, the tag is empty,
// some entry already carries it or the window has no entry. Liveness is the caller's to check.
bool tag_runtime_window_entry(State& state, const void* window, const std::string& tag);

}  // namespace pelmora77
