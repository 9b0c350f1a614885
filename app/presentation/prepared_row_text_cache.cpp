// Usage order of the prepared row text cache.
#include "app/presentation/prepared_row_text_cache.h"

#include <algorithm>

namespace pelmora77 {

void PreparedRowTextCache::touch(const std::u16string& column_key) {
  const auto it = std::find(usage_order.begin(), usage_order.end(), column_key);
  if (it != usage_order.end()) usage_order.erase(it);
  usage_order.push_back(column_key);
}

}  // namespace pelmora77
