// Small helpers that list, card and layout code of the shell share: a text-keyed cache that
// evicts its oldest entries, and a few predicates (an empty date field, a row that carries a
// wanted number, a saturating sum).
//
// Promises: nothing throws for any input; the cache never holds more than its capacity after a
// trim; eviction is first in, first out, and looking an entry up does not make it younger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pelmora77 {

template <typename Entry>
struct TextCache {
  size_t capacity = 0;
  std::unordered_map<std::u16string, Entry> entries;
  std::deque<std::u16string> order;  // keys in insertion order, oldest first

  // Inserts or replaces; a new key becomes the youngest, a replaced one keeps its place.
  void put(const std::u16string& key, Entry entry) {
    const auto [it, inserted] = entries.insert_or_assign(key, std::move(entry));
    if (inserted) order.push_back(key);
  }
  const Entry* find(const std::u16string& key) const {
    const auto it = entries.find(key);
    return it != entries.end() ? &it->second : nullptr;
  }
};

// Removes the oldest inserted entries until the cache holds at most its capacity.
template <typename Entry>
void trim_text_cache(TextCache<Entry>& cache) {
  while (cache.entries.size() > cache.capacity && !cache.order.empty()) {
    cache.entries.erase(cache.order.front());
    cache.order.pop_front();
  }
}

// A date field's text that means no date: only spaces, tabs and dots, "00.00.0000", or a text
// that reads as the empty date 0001-01-01 00:00:00.
bool is_empty_date_text(std::u16string_view text);

// A row of kind 6 whose text is a decimal 64-bit integer equal to the wanted number; any other
// text never matches.
bool row_number_matches(int32_t kind, std::u16string_view text, int64_t wanted);

// 32-bit addition that stops at the largest and smallest 32-bit values instead of wrapping.
int32_t clamped_sum(int32_t a, int32_t b);

}  // namespace pelmora77
