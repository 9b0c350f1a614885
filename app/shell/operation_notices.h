// Operation notices: what the session cannot do yet (a runtime menu command whose window is not
// built, an interface command of a form that does not open, a start-up step left out) is recorded
// here instead of stopping the user. Each notice is shown once in the message panel, and the
// settings item "Пока не работают" lists every notice together with the interface commands that
// have no runtime implementation.
//
// Promises:
//  - Notices may be recorded from any thread; the map is read and changed only under its mutex,
//    which nobody holds while a notice is delivered.
//  - A pair (operation, reason) is delivered at most once per state; a delivery that fails leaves
//    it to be offered again. The same operation recorded with another reason replaces the reason
//    and is a new pair.
//  - Nothing here touches a window: the delivery is the caller's function.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pelmora77 {

class State;

// The session's notices: operation name -> reason, both UTF-8.
struct OperationNotices {
  std::mutex mutex;
  std::map<std::string, std::string> entries;
};

// Records the notice; true when the map changed.
bool record_operation_notice(State& state, const std::string& operation, const std::string& reason);

// Forgets every notice (the session ended); the shown pairs stay remembered.
void clear_operation_notices(State& state);

// The message of a notice as the message panel shows it.
std::u16string operation_notice_message(const std::string& operation, const std::string& reason);

// Delivers a message text; true when it reached the user.
using NoticeDelivery = std::function<bool(const std::u16string& text)>;

// Shows, in operation order, every pair not shown yet: with an api-driven start the pair is only
// marked shown; otherwise it is delivered and marked shown when the delivery succeeded. Answers
// the number of messages delivered.
size_t show_operation_notices(State& state, const NoticeDelivery& deliver);

// The title and the lines of the "Пока не работают" list: the notices in operation order, then
// the interface commands without a runtime implementation in table order, or one line saying
// there is nothing to list.
inline constexpr char kNotYetWorkingTitle[] = "Пока не работают";
std::vector<std::string> not_yet_working_lines(State& state);

}  // namespace pelmora77
