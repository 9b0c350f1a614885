// Shortens the lease of write locks for the scope of one test, so that waits end quickly.
#pragma once

#include <cstdint>

#include "storage/transaction/write_lock.h"

namespace pelmora77::test {

struct LeaseTimeout {
  explicit LeaseTimeout(uint32_t ms) { database::set_lease_timeout_ms(ms); }
  ~LeaseTimeout() { database::set_lease_timeout_ms(0); }
  LeaseTimeout(const LeaseTimeout&) = delete;
  LeaseTimeout& operator=(const LeaseTimeout&) = delete;
};

}  // namespace pelmora77::test
