// The read-time scope: table reads, selections and CDX reads open one around their work. Only
// the outermost scope on a thread that has provider counters installed adds its elapsed time,
// so nested reads are not counted twice.
#pragma once

#include <cstdint>

namespace pelmora77::database {

class DbfReadTimer {
 public:
  DbfReadTimer();
  ~DbfReadTimer();
  DbfReadTimer(const DbfReadTimer&) = delete;
  DbfReadTimer& operator=(const DbfReadTimer&) = delete;

 private:
  bool counted_ = false;
  bool outermost_ = false;
  uint64_t start_ns_ = 0;
};

}  // namespace pelmora77::database
