// The usage order of the prepared row text cache of list views: the most recently used column
// key is last, so that eviction takes keys from the front. Finding, storing and resetting
// entries belong to the list view's row cache, which keeps this order beside its texts.
#pragma once

#include <deque>
#include <string>

namespace pelmora77 {

struct PreparedRowTextCache {
  std::deque<std::u16string> usage_order;

  // Moves the key to the most recently used end (appending it when it was not listed).
  void touch(const std::u16string& column_key);
};

}  // namespace pelmora77
