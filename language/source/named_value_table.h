// Name-indexed slots of run-time values: the locals and module variables of the source
// interpreter, with array ranges («имя[0]» … «имя[N]» as consecutive slots).
//
// Promises: names are stored as given (callers pass folded names) and found by the 32-bit
// FNV-1a hash of their bytes, never by scanning; slots are never removed one by one, only by
// clear(), which keeps the storage for reuse. Nothing throws except on exhausted memory.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77::module {

// Where a slot's value came from; owned by the IR machine, zero for the source interpreter.
struct ValueOrigin {
  int32_t kind = 0;
  int32_t index = 0;
};

uint32_t fnv1a32(std::string_view bytes);

// `target = source` for a source that is not held through the target (a local read into an
// evaluation's result, an argument into a parameter): the same value, made by copying straight
// into place instead of through a temporary. A deep copy, the one kind of copy that may throw,
// still goes through the assignment.
inline void copy_value(RuntimeValue& target, const RuntimeValue& source) {
  if (&target == &source) return;
  if (source.copy_typed_deep()) {
    target = source;
    return;
  }
  target.~RuntimeValue();
  new (&target) RuntimeValue(source);
}

// Where a name was found in a table, and for which list of the table's names.
struct SlotHint {
  uint64_t layout = 0;
  int32_t slot = -1;
};

class NamedValueTable {
 public:
  struct ArrayRange {
    int32_t first = 0;
    int32_t count = 0;
  };

  // (slot, inserted); an existing name keeps its value.
  std::pair<int32_t, bool> add(std::string_view name, RuntimeValue value);
  // Always a new slot; the name then finds the new one.
  int32_t append(std::string_view name, RuntimeValue value) {
    return append_hashed(name, fnv1a32(name), std::move(value));
  }
  // The same with the name's hash worked out by the caller (names known before the run).
  int32_t append_hashed(std::string_view name, uint32_t hash, RuntimeValue value);
  void store(int32_t slot, RuntimeValue value, ValueOrigin origin = {});
  int32_t find_index(std::string_view name) const { return find_hashed(name, fnv1a32(name)); }
  int32_t find_hashed(std::string_view name, uint32_t hash) const;
  // The same, answered from `hint` when the table's names have not changed since the hint was
  // taken (from this table or a copy of it), and updating it otherwise: a stale hint, or one
  // taken from another table, gives the same answer as find_hashed.
  int32_t find_hinted(std::string_view name, uint32_t hash, SlotHint& hint) const {
    // The same names in the same order give the same slot: no need to look again.
    if (hint.layout == layout_ && layout_ != 0 && static_cast<size_t>(hint.slot) < values_.size())
      return hint.slot;
    return find_and_hint(name, hash, hint);
  }
  const RuntimeValue* find(std::string_view name) const;
  RuntimeValue& slot_for(std::string_view name);
  std::optional<ArrayRange> find_array(std::string_view name) const;
  int32_t array_slot(std::string_view name, int64_t index) const;
  bool declare_array(std::string_view name, int32_t first, int32_t count);
  void clear();
  // Lets go of every value that shares data (texts, payloads) but keeps the names, so that a
  // table filled again with the same names in the same order (a procedure's parameters, call
  // after call) need not index them. Every slot must be filled before it is read again.
  void clear_values();
  // The number of the table's present list of names (see `layout_`): equal numbers, equal
  // names in equal slots.
  uint64_t layout() const { return layout_; }
  void reserve(size_t slots) {
    if (values_.capacity() < slots) reserve_all(slots);
  }
  // Adds every slot (and the arrays that map onto consecutive slots) to `other`; the map gives
  // the other table's slot for each slot of this one, or -1 when the name was there already.
  std::vector<int32_t> copy_into(NamedValueTable& other) const;

  size_t size() const { return values_.size(); }
  RuntimeValue& value(int32_t slot) { return values_[static_cast<size_t>(slot)]; }
  const RuntimeValue& value(int32_t slot) const { return values_[static_cast<size_t>(slot)]; }
  const ValueOrigin& origin(int32_t slot) const { return origins_[static_cast<size_t>(slot)]; }
  const std::string& name(int32_t slot) const { return names_[static_cast<size_t>(slot)]; }
  const std::vector<std::pair<std::string, ArrayRange>>& arrays() const { return arrays_; }

 private:
  void reserve_all(size_t slots);
  void renew_layout();
  int32_t find_and_hint(std::string_view name, uint32_t hash, SlotHint& hint) const;
  void index_slot(int32_t slot, uint32_t hash);
  void grow_index();

  std::vector<RuntimeValue> values_;
  std::vector<ValueOrigin> origins_;
  std::vector<std::string> names_;
  std::vector<uint32_t> hashes_;
  std::vector<int32_t> buckets_;  // open addressing; -1 empty
  std::vector<std::pair<std::string, ArrayRange>> arrays_;
  // Numbers the table's list of names: a new number, unique in the process, whenever a name
  // is added or the names are cleared; 0 for a table that never had one.
  uint64_t layout_ = 0;
};

}  // namespace pelmora77::module
