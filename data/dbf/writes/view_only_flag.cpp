// The calling thread's view-only flag.
#include "data/dbf/writes/view_only_flag.h"

namespace pelmora77::data {

bool& view_only_flag() {
  thread_local bool flag = false;
  return flag;
}

}  // namespace pelmora77::data
