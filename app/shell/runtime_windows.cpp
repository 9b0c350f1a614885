// The state's list of runtime windows and its queue of deferred releases, without windows.
#include "app/shell/runtime_windows.h"

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

void run_deferred_releases(State& state) {
  // Whoever brings the depth back to 0 asks for the releases again.
  if (state.busy_depth != 0) return;
  std::vector<DeferredRelease> taken;
  taken.swap(state.deferred_releases);
  for (const DeferredRelease& record : taken) {
    if (record.object == nullptr || record.release == nullptr) continue;
    record.release(record.object);
  }
}

RuntimeWindowEntry* find_runtime_window_entry(State& state, const void* window) {
  for (RuntimeWindowEntry& entry : state.runtime_windows) {
    if (entry.window == window) return &entry;
  }
  return nullptr;
}

bool tag_runtime_window_entry(State& state, const void* window, const std::string& tag) {
  if (window == nullptr || tag.empty()) return false;
  for (const RuntimeWindowEntry& entry : state.runtime_windows) {
    if (entry.binding_tag == tag) return false;
  }
  RuntimeWindowEntry* entry = find_runtime_window_entry(state, window);
  if (entry == nullptr) return false;
  entry->binding_tag = tag;
  return true;
}

}  // namespace pelmora77
