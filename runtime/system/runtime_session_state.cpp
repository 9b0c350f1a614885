// Runtime session state: construction with its storages, and the capability-gap record.
#include "runtime/system/runtime_session_state.h"

#include "runtime/collections/value_table_session_storage.h"

namespace pelmora77::module {

RuntimeSessionState::RuntimeSessionState()
    : value_table_storage(std::make_shared<ValueTableSessionStorage>()) {}

void record_capability_gap(RuntimeSessionState& session, std::string_view context,
                           std::string_view code) {
  if (context.empty() || code.empty()) return;
  CapabilityGapRecord record;
  std::function<void(const CapabilityGapRecord&)> listener;
  {
    std::lock_guard<std::mutex> lock(session.gap_mutex);
    auto [entry, inserted] =
        session.capability_gaps.emplace(std::string(context), std::string(code));
    if (!inserted) {
      if (entry->second == code) return;
      entry->second = std::string(code);
    }
    record = CapabilityGapRecord{entry->first, entry->second};
    listener = session.gap_listener;
  }
  if (listener) listener(record);
}

}  // namespace pelmora77::module
