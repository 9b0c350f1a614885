// The work that entering a base starts off the UI thread: the preload of the configuration
// model, the preparation of the global module, and the background data session. This file fixes
// how each runs and how its result reaches the waiting side; the task bodies are the session
// start-up's and are passed in.
//
// Promises: a task body's exception reaches the waiter through the future; every task runs on a
// detached thread that owns what it needs, so the UI side may drop a future or abandon the data
// session (abandon_background_data_session) at any time without waiting: dropping a future
// never blocks (these are not std::async futures, whose last copy waits for the task).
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
#include <thread>

namespace pelmora77 {

class State;

namespace data {
class DbfApplicationDataSession;
}
namespace application {
struct ApplicationModel;
}
using ApplicationDataSession = data::DbfApplicationDataSession;
using application::ApplicationModel;

// Runs the configuration preload on its own thread, raised above normal priority.
template <typename Result>
std::future<Result> start_preload_task(std::function<Result()> body);
// Runs the global-module preparation on its own thread at normal priority.
template <typename Result>
std::future<Result> start_global_module_task(std::function<Result()> body);

struct BackgroundDataSessionResult {
  std::shared_ptr<ApplicationDataSession> data_session;
  int32_t status_code = 0;  // 0 opened; -1 failed (message says why)
  int32_t detail_code = 0;
  uint64_t duration_ms = 0;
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
  // The state's start-up generation when the task was started; a result of another generation
  // belongs to an earlier entry and is never adopted.
  uint64_t entry_generation = 0;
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
// Runs the job on an idle start-up worker, or on a new one when all are busy. Workers live for
// the rest of the process and are never joined: a task that nobody waits for any more simply
// finishes, and no worker thread ends while the process runs (so the language's per-thread
// caches are never torn down on a worker).
void run_on_startup_worker(std::function<void()> job, bool raise_priority);
}  // namespace detail

// Runs body on a start-up worker (see run_on_startup_worker); the result or the exception goes to
// the returned future. Throws std::system_error when no worker can start.
template <typename Result>
std::future<Result> start_detached_task(std::function<Result()> body, bool raise_priority) {
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  detail::run_on_startup_worker(
      [promise, body = std::move(body)] {
        try {
          promise->set_value(body());
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      },
      raise_priority);
  return future;
}

template <typename Result>
std::future<Result> start_preload_task(std::function<Result()> body) {
  return start_detached_task<Result>(std::move(body), true);
}

template <typename Result>
std::future<Result> start_global_module_task(std::function<Result()> body) {
  return start_detached_task<Result>(std::move(body), false);
}

}  // namespace pelmora77
