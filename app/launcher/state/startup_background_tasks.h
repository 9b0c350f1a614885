// The work that entering a base starts off the UI thread: the preload of the configuration
// model, the preparation of the global module, and the background data session. This file fixes
// how each runs and how its result reaches the waiting side; the task bodies are the session
// start-up's and are passed in.
//
// Promises: a task body's exception reaches the waiter through the future; the data session
// thread is detached and owns what it needs, so the UI side may abandon it at any time
// (abandon_background_data_session) without waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pelmora77 {

class State;
class ApplicationDataSession;  // the data library's open session
class ApplicationModel;        // the configuration model of the base

// Runs the configuration preload on its own thread, raised above normal priority.
template <typename Result>
std::future<Result> start_preload_task(std::function<Result()> body);
// Runs the global-module preparation on its own thread at normal priority.
template <typename Result>
std::future<Result> start_global_module_task(std::function<Result()> body);

struct BackgroundDataSessionResult {
  std::shared_ptr<ApplicationDataSession> data_session;
  int32_t status_code = 0;
  int32_t detail_code = 0;
  std::u16string message;
};

// Values of the completion word.
enum BackgroundCompletion : int32_t {
  kBackgroundNotStarted = 0,
  kBackgroundRunning = 1,
  kBackgroundFinished = 2,
  kBackgroundFinishedNotified = 3,  // finished with a notification target set
  kBackgroundAbandoned = 4,
};

// What the data session thread and the UI side share.
struct BackgroundDataSessionTask {
  std::mutex mutex;
  std::condition_variable ready_changed;
  std::optional<BackgroundDataSessionResult> result;  // under mutex
  bool ready = false;                                 // under mutex
  std::atomic<int32_t> completion{kBackgroundRunning};
  std::atomic<bool> notification_target{false};
};

using DataSessionOpener = std::function<BackgroundDataSessionResult(
    const std::u16string& base_folder, const std::shared_ptr<const ApplicationModel>& model)>;

// Starts the detached data session thread; stores its future in future_slot (releasing an
// earlier one) and returns the shared task. Throws std::system_error when no thread can start.
std::shared_ptr<BackgroundDataSessionTask> start_background_data_session_thread(
    std::future<BackgroundDataSessionResult>& future_slot, const std::u16string& base_folder,
    std::shared_ptr<const ApplicationModel> model, int thread_priority, DataSessionOpener opener);

// UI side, before the session is closed or replaced: marks the state's task abandoned and drops
// the state's references to it; true when the thread had already finished.
bool abandon_background_data_session(State& state);

namespace detail {
void raise_startup_priority();
}

template <typename Result>
std::future<Result> start_preload_task(std::function<Result()> body) {
  return std::async(std::launch::async, [body = std::move(body)] {
    detail::raise_startup_priority();
    return body();
  });
}

template <typename Result>
std::future<Result> start_global_module_task(std::function<Result()> body) {
  return std::async(std::launch::async, std::move(body));
}

}  // namespace pelmora77
