// Name-indexed value slots of the source interpreter.
#include "language/source/named_value_table.h"

#include <atomic>
#include <cstring>

#include "core/text/fnv_hash.h"

namespace pelmora77::module {

uint32_t fnv1a32(std::string_view bytes) { return fnv1a32_bytes(bytes); }

namespace {

// Names are short (a Cyrillic name of five letters is ten bytes): comparing them eight bytes at
// a time here is cheaper than a library call or a byte loop.
bool same_bytes(const char* a, const char* b, size_t size) {
  for (; size >= 8; a += 8, b += 8, size -= 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; size > 0; ++a, ++b, --size) {
    if (*a != *b) return false;
  }
  return true;
}

}  // namespace

int32_t NamedValueTable::find_hashed(std::string_view name, uint32_t hash) const {
  if (buckets_.empty()) return -1;
  const size_t mask = buckets_.size() - 1;
  for (size_t b = hash & mask;; b = (b + 1) & mask) {
    const int32_t slot = buckets_[b];
    if (slot < 0) return -1;
    if (hashes_[static_cast<size_t>(slot)] != hash) continue;
    const std::string& held = names_[static_cast<size_t>(slot)];
    if (held.size() == name.size() && same_bytes(held.data(), name.data(), name.size()))
      return slot;
  }
}

int32_t NamedValueTable::find_and_hint(std::string_view name, uint32_t hash, SlotHint& hint) const {
  const int32_t slot = find_hashed(name, hash);
  if (slot >= 0) hint = {layout_, slot};
  return slot;
}

void NamedValueTable::renew_layout() {
  // Shared by every thread, so that no two tables (nor two states of one) ever share a number.
  static std::atomic<uint64_t> last_layout{0};
  layout_ = last_layout.fetch_add(1, std::memory_order_relaxed) + 1;
}

void NamedValueTable::grow_index() {
  size_t capacity = buckets_.empty() ? 16 : buckets_.size() * 2;
  while (capacity < values_.size() * 2 + 2) capacity *= 2;
  buckets_.assign(capacity, -1);
  // Later slots of one name win, as `append` promises.
  for (size_t slot = 0; slot < names_.size(); ++slot) {
    const size_t mask = buckets_.size() - 1;
    for (size_t b = hashes_[slot] & mask;; b = (b + 1) & mask) {
      const int32_t other = buckets_[b];
      if (other < 0) {
        buckets_[b] = static_cast<int32_t>(slot);
        break;
      }
      if (hashes_[static_cast<size_t>(other)] == hashes_[slot] &&
          names_[static_cast<size_t>(other)] == names_[slot]) {
        buckets_[b] = static_cast<int32_t>(slot);
        break;
      }
    }
  }
}

void NamedValueTable::index_slot(int32_t slot, uint32_t hash) {
  if (buckets_.size() < values_.size() * 2 + 2) {
    grow_index();
    return;
  }
  const size_t mask = buckets_.size() - 1;
  for (size_t b = hash & mask;; b = (b + 1) & mask) {
    const int32_t other = buckets_[b];
    if (other < 0 || (hashes_[static_cast<size_t>(other)] == hash &&
                      names_[static_cast<size_t>(other)] == names_[static_cast<size_t>(slot)])) {
      buckets_[b] = slot;
      return;
    }
  }
}

std::pair<int32_t, bool> NamedValueTable::add(std::string_view name, RuntimeValue value) {
  const uint32_t hash = fnv1a32(name);
  const int32_t existing = find_hashed(name, hash);
  if (existing >= 0) return {existing, false};
  const auto slot = static_cast<int32_t>(values_.size());
  values_.push_back(std::move(value));
  origins_.push_back({});
  names_.emplace_back(name);
  hashes_.push_back(hash);
  index_slot(slot, hash);
  renew_layout();
  return {slot, true};
}

int32_t NamedValueTable::append_hashed(std::string_view name, uint32_t hash, RuntimeValue value) {
  const auto slot = static_cast<int32_t>(values_.size());
  values_.push_back(std::move(value));
  origins_.push_back({});
  names_.emplace_back(name);
  hashes_.push_back(hash);
  index_slot(slot, hash);
  renew_layout();
  return slot;
}

void NamedValueTable::store(int32_t slot, RuntimeValue value, ValueOrigin origin) {
  values_[static_cast<size_t>(slot)] = std::move(value);
  origins_[static_cast<size_t>(slot)] = origin;
}

const RuntimeValue* NamedValueTable::find(std::string_view name) const {
  const int32_t slot = find_index(name);
  return slot < 0 ? nullptr : &values_[static_cast<size_t>(slot)];
}

RuntimeValue& NamedValueTable::slot_for(std::string_view name) {
  return values_[static_cast<size_t>(add(name, RuntimeValue()).first)];
}

std::optional<NamedValueTable::ArrayRange> NamedValueTable::find_array(
    std::string_view name) const {
  for (const auto& [array_name, range] : arrays_) {
    if (array_name == name) return range;
  }
  return std::nullopt;
}

int32_t NamedValueTable::array_slot(std::string_view name, int64_t index) const {
  const std::optional<ArrayRange> range = find_array(name);
  if (!range || index < 0 || index >= (int64_t{1} << 32) || index >= range->count) return -1;
  return range->first + static_cast<int32_t>(index);
}

bool NamedValueTable::declare_array(std::string_view name, int32_t first, int32_t count) {
  if (name.empty() || count <= 0 || first < 0 ||
      static_cast<size_t>(first) + static_cast<size_t>(count) > values_.size() || find_array(name))
    return false;
  arrays_.emplace_back(std::string(name), ArrayRange{first, count});
  return true;
}

void NamedValueTable::clear() {
  values_.clear();
  origins_.clear();
  names_.clear();
  hashes_.clear();
  std::fill(buckets_.begin(), buckets_.end(), -1);
  arrays_.clear();
  if (layout_ != 0) renew_layout();
}

void NamedValueTable::clear_values() {
  // Plain integers and booleans share nothing; they are overwritten when the names are filled
  // again, and a table that gets other names is cleared first.
  for (RuntimeValue& value : values_) {
    if (value.kind() == runtime_kind::integer || value.kind() == runtime_kind::boolean ||
        value.kind() == runtime_kind::none) {
      if (!value.typed() && value.language_type().empty()) continue;
    }
    value = RuntimeValue();
  }
  std::fill(origins_.begin(), origins_.end(), ValueOrigin{});
}

void NamedValueTable::reserve_all(size_t slots) {
  values_.reserve(slots);
  origins_.reserve(slots);
  names_.reserve(slots);
  hashes_.reserve(slots);
}

std::vector<int32_t> NamedValueTable::copy_into(NamedValueTable& other) const {
  std::vector<int32_t> map(values_.size(), -1);
  for (size_t slot = 0; slot < values_.size(); ++slot) {
    const auto [target, inserted] = other.add(names_[slot], values_[slot]);
    if (!inserted) continue;
    map[slot] = target;
    other.origins_[static_cast<size_t>(target)] = origins_[slot];
  }
  for (const auto& [name, range] : arrays_) {
    const RuntimeValue* held = other.find(name);
    if (held && held->value_kind() != value::kind::undefined) continue;
    const int32_t first = map[static_cast<size_t>(range.first)];
    if (first < 0) continue;
    bool consecutive = true;
    for (int32_t k = 0; k < range.count; ++k) {
      if (map[static_cast<size_t>(range.first + k)] != first + k) consecutive = false;
    }
    if (consecutive) other.declare_array(name, first, range.count);
  }
  return map;
}

}  // namespace pelmora77::module
