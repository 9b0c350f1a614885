// The parallel loop: a shared next-index counter, one failure slot per index, the calling thread
// working beside the started tasks, every task joined before anything is rethrown.
#include "metadata/materializer/candidate/parallel_for.h"

#include <algorithm>
#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

bool is_set(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_acquire);
}

}  // namespace

void throw_cancelled() { throw_failure(u"cancelled", u"Создание Src отменено до публикации."); }

void run_parallel_for(size_t count, const std::atomic<bool>* cancel,
                      const std::function<void(size_t)>& body) {
  if (count == 0) return;
  const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t workers = std::min(hardware, count);
  std::vector<std::exception_ptr> failures(count);
  std::atomic<size_t> next{0};

  const auto worker = [&] {
    for (;;) {
      const size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= count) return;
      try {
        if (is_set(cancel)) throw_cancelled();
        body(index);
      } catch (...) {
        failures[index] = std::current_exception();
        if (is_set(cancel)) return;
      }
    }
  };

  std::vector<std::future<void>> tasks;
  tasks.reserve(workers - 1);
  for (size_t i = 1; i < workers; ++i) {
    try {
      tasks.push_back(std::async(std::launch::async, worker));
    } catch (const std::system_error&) {
      // No more threads: the ones started and the calling thread share the work.
      break;
    }
  }
  worker();
  for (std::future<void>& task : tasks) task.wait();

  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  if (is_set(cancel)) throw_cancelled();
}

}  // namespace pelmora77::configuration_materializer
