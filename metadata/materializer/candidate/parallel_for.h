// The materializer's parallel loop: every index of a range handed to a body on up to the
// hardware's thread count, with cooperative cancellation. Failures of items are kept per index
// and the lowest failed index's failure is rethrown on the calling thread, so what a caller sees
// does not depend on thread timing.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace pelmora77::configuration_materializer {

// Runs body(i) for every i below count. cancel (may be null) is read before each item and after
// the loop; a set flag makes the remaining items fail with "cancelled" and the loop fail with
// "cancelled" when no item failed otherwise. A count of zero returns at once.
void run_parallel_for(size_t count, const std::atomic<bool>* cancel,
                      const std::function<void(size_t)>& body);

// Throws the "cancelled" Failure the user sees when Src creation stops before publication.
[[noreturn]] void throw_cancelled();

}  // namespace pelmora77::configuration_materializer
