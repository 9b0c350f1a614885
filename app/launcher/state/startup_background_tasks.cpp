#include "app/launcher/state/startup_background_tasks.h"

#include <deque>
#include <thread>

#include "app/launcher/state/application_state.h"
#include "platform/thread_priority.h"

namespace pelmora77 {
namespace {

struct DataSessionStart {
  std::shared_ptr<std::promise<BackgroundDataSessionResult>> promise;
  std::shared_ptr<BackgroundDataSessionTask> task;
  std::u16string base_folder;
  std::shared_ptr<const ApplicationModel> model;
  int thread_priority = 0;
  DataSessionOpener opener;
};

void run_data_session(DataSessionStart start) {
  platform::set_current_thread_priority(start.thread_priority);
  BackgroundDataSessionResult result;
  try {
    result = start.opener(start.base_folder, start.model);
  } catch (...) {
    // An opener that throws ends the session start as a failure instead of the process.
    result.status_code = -1;
    result.message = u"Не удалось открыть сеанс данных.";
  }
  BackgroundDataSessionTask& task = *start.task;
  {
    std::lock_guard lock(task.mutex);
    if (!task.result.has_value()) {
      task.result = result;
      task.ready = true;
    }
  }
  int32_t expected = kBackgroundRunning;
  const int32_t finished =
      task.notification_target.load() ? kBackgroundFinishedNotified : kBackgroundFinished;
  // A word that the UI side already set to "abandoned" stays so.
  task.completion.compare_exchange_strong(expected, finished);
  task.ready_changed.notify_all();
  start.promise->set_value(std::move(result));
}

}  // namespace

namespace detail {
void raise_startup_priority() {
  platform::set_current_thread_priority(platform::kThreadPriorityAboveNormal);
}

namespace {

struct StartupJob {
  std::function<void()> run;
  bool raise_priority = false;
};

struct StartupWorkers {
  std::mutex mutex;
  std::condition_variable job_added;
  std::deque<StartupJob> jobs;
  size_t idle = 0;
};

// Never destroyed: the workers outlive every static of the process.
StartupWorkers& startup_workers() {
  static StartupWorkers* workers = new StartupWorkers;
  return *workers;
}

void startup_worker_loop(StartupWorkers* workers) {
  for (;;) {
    StartupJob job;
    {
      std::unique_lock lock(workers->mutex);
      ++workers->idle;
      workers->job_added.wait(lock, [&] { return !workers->jobs.empty(); });
      --workers->idle;
      job = std::move(workers->jobs.front());
      workers->jobs.pop_front();
    }
    platform::set_current_thread_priority(job.raise_priority ? platform::kThreadPriorityAboveNormal
                                                             : platform::kThreadPriorityNormal);
    job.run();
  }
}

}  // namespace

void run_on_startup_worker(std::function<void()> job, bool raise_priority) {
  StartupWorkers& workers = startup_workers();
  std::lock_guard lock(workers.mutex);
  workers.jobs.push_back({std::move(job), raise_priority});
  if (workers.idle >= workers.jobs.size()) {
    workers.job_added.notify_one();
    return;
  }
  try {
    std::thread(startup_worker_loop, &workers).detach();
  } catch (...) {
    workers.jobs.pop_back();
    throw;
  }
}
}  // namespace detail

std::shared_ptr<BackgroundDataSessionTask> start_background_data_session_thread(
    std::future<BackgroundDataSessionResult>& future_slot, const std::u16string& base_folder,
    std::shared_ptr<const ApplicationModel> model, int thread_priority, DataSessionOpener opener) {
  auto promise = std::make_shared<std::promise<BackgroundDataSessionResult>>();
  future_slot = promise->get_future();
  auto task = std::make_shared<BackgroundDataSessionTask>();
  DataSessionStart start{promise,          task, base_folder, std::move(model), thread_priority,
                         std::move(opener)};
  std::thread(run_data_session, std::move(start)).detach();
  return task;
}

bool abandon_background_data_session(State& state) {
  if (state.background_data_session == nullptr) return false;
  const int32_t old = state.background_data_session->completion.exchange(kBackgroundAbandoned);
  state.background_data_session.reset();
  state.background_data_session_future = std::future<BackgroundDataSessionResult>();
  return old != kBackgroundNotStarted && old != kBackgroundRunning;
}

}  // namespace pelmora77
