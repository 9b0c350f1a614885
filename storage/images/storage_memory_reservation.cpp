// The two process-wide budgets are 32-bit atomic counters; reservations add to them with a
// compare-and-swap loop so that concurrent holders never push a budget past its limit.
#include "storage/images/storage_memory_reservation.h"

#include <atomic>

namespace pelmora77::data {
namespace {

std::atomic<uint32_t> small_budget_in_use{0};
std::atomic<uint32_t> large_budget_in_use{0};

std::atomic<uint32_t>& budget(bool small_budget) {
  return small_budget ? small_budget_in_use : large_budget_in_use;
}

uint32_t limit(bool small_budget) {
  return small_budget ? small_storage_budget_bytes : large_storage_budget_bytes;
}

}  // namespace

uint32_t storage_budget_in_use(bool small_budget) { return budget(small_budget).load(); }

StorageMemoryReservation::StorageMemoryReservation(StorageMemoryReservation&& other) noexcept
    : small_budget_(other.small_budget_), reserved_(other.reserved_) {
  other.reserved_ = 0;
}

StorageMemoryReservation& StorageMemoryReservation::operator=(
    StorageMemoryReservation&& other) noexcept {
  if (this == &other) return *this;
  release();
  small_budget_ = other.small_budget_;
  reserved_ = other.reserved_;
  other.reserved_ = 0;
  return *this;
}

bool StorageMemoryReservation::try_reserve(uint64_t bytes) {
  const uint32_t budget_limit = limit(small_budget_);
  if (bytes > budget_limit) return false;
  const auto amount = static_cast<uint32_t>(bytes);
  // The holder's own count is bounded by the budget it draws from, so it cannot wrap.
  std::atomic<uint32_t>& counter = budget(small_budget_);
  uint32_t current = counter.load();
  do {
    if (current > budget_limit - amount) return false;
  } while (!counter.compare_exchange_weak(current, current + amount));
  reserved_ += amount;
  return true;
}

void StorageMemoryReservation::release() noexcept {
  if (reserved_ == 0) return;
  budget(small_budget_).fetch_sub(reserved_);
  reserved_ = 0;
}

}  // namespace pelmora77::data
