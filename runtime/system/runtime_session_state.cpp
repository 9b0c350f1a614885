// Runtime session state: construction with its storages, and the capability-gap record.
#include "runtime/system/runtime_session_state.h"

#include <ctime>

#include "runtime/collections/value_list_runtime.h"
#include "runtime/collections/value_table_session_storage.h"
#include "runtime/system/message_output.h"

namespace pelmora77::module {

RuntimeSessionState::RuntimeSessionState()
    : value_table_storage(std::make_shared<ValueTableSessionStorage>()),
      value_list_storage(std::make_shared<ValueListSessionStorage>()) {
  message_output = std::make_shared<MessageOutput>();
  session_date = local_date_time();
  session_date.hour = session_date.minute = session_date.second = 0;
  // Until saved parameters are loaded the session runs on the own defaults of today; without a
  // local date the plain record stands.
  if (session_date.year > 1)
    functions.parameters = make_own_default_system_parameters(session_date);
}

value::V7Date local_date_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &now) != 0) return value::V7Date();
#else
  if (!localtime_r(&now, &local)) return value::V7Date();
#endif
  value::V7Date date;
  date.year = static_cast<uint16_t>(local.tm_year + 1900);
  date.month = static_cast<uint8_t>(local.tm_mon + 1);
  date.day = static_cast<uint8_t>(local.tm_mday);
  date.hour = static_cast<uint8_t>(local.tm_hour);
  date.minute = static_cast<uint8_t>(local.tm_min);
  date.second = static_cast<uint8_t>(local.tm_sec);
  return value::is_valid_date(date) ? date : value::V7Date();
}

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
