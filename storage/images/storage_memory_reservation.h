// The two process-wide memory budgets of the provider's storage caches (16 MiB for small
// holders such as source certificates, locator copies and image allocations; 64 MiB for packed
// rows) and a holder's share of one of them. A refused reservation is no error: the holder
// simply builds no cached entry. The share is returned when the holder is destroyed.
#pragma once

#include <cstdint>

namespace pelmora77::data {

inline constexpr uint32_t small_storage_budget_bytes = 16u * 1024u * 1024u;
inline constexpr uint32_t large_storage_budget_bytes = 64u * 1024u * 1024u;

// Bytes currently reserved from a budget by every holder in the process.
uint32_t storage_budget_in_use(bool small_budget);

class StorageMemoryReservation {
 public:
  // small_budget true selects the 16 MiB budget, false the 64 MiB budget.
  explicit StorageMemoryReservation(bool small_budget) : small_budget_(small_budget) {}
  ~StorageMemoryReservation() { release(); }
  StorageMemoryReservation(StorageMemoryReservation&& other) noexcept;
  StorageMemoryReservation& operator=(StorageMemoryReservation&& other) noexcept;
  StorageMemoryReservation(const StorageMemoryReservation&) = delete;
  StorageMemoryReservation& operator=(const StorageMemoryReservation&) = delete;

  // Adds the bytes to the selected budget when they fit within its limit; false (and nothing
  // changes) when the amount alone is above the limit or the budget would pass it.
  bool try_reserve(uint64_t bytes);
  // Returns everything this holder reserved; a second release returns nothing.
  void release() noexcept;

  bool small_budget() const { return small_budget_; }
  uint32_t reserved() const { return reserved_; }

 private:
  bool small_budget_;
  uint32_t reserved_ = 0;
};

}  // namespace pelmora77::data
