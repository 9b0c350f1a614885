// The posting-bound state of a bank: the bank's epoch, which the runtime context makes when the
// bank is prepared, the slots the context attaches to it (one per object, with one entry per known
// member of that object) and the handles that name a slot. A known member of a bound object is
// answered from its entry while the epoch, the handle and the entry still agree; every refusal is
// a text that names the broken link.
//
// Promises: the epoch counter is process-wide and never issues 0; the checks change nothing; a
// handle is issued only to an object value (kind 4) under an active epoch, through an index that
// is rebuilt only when the epoch or the number of slots changed. Runs on the machine's thread;
// nothing here locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77::module {

// The epoch of a bank: made by the runtime context that prepared the bank and shared with the
// banks of the calls it runs. Live while `active`; `strict` refuses late binding of members that
// were not prepared.
struct BoundEpoch {
  const void* owner = nullptr;  // the context that made it
  uint64_t created = 0;
  uint64_t epoch = 0;
  std::atomic<bool> active{false};
  bool sealed = false;
  bool strict = false;
};

// The next number of the process-wide epoch counter (1 first).
uint64_t next_bound_epoch_number();

}  // namespace pelmora77::module

namespace pelmora77::module_ir {

// The handle a value carries into a bank's slot table.
struct ValueOrigin {
  uint64_t epoch = 0;
  uint32_t slot = 0;
  uint32_t reserved = 0;
  uint64_t generation = 0;
  uint32_t owner_kind = 0;
  uint8_t owner_class = 0;
  uint8_t present = 0;
};

struct BoundValue {
  module::RuntimeValue value;
  ValueOrigin origin;
};

struct PostingBoundResult {
  bool failed = true;
  module::RuntimeValue value;
  ValueOrigin origin;
  std::string error = "posting-bound-entry-unavailable";
};

// One access of a known member, as the check and an entry's handler see it.
struct KnownMemberCall {
  BoundValue* receiver = nullptr;
  const BoundValue* arguments = nullptr;  // the first of argument_count
  uint32_t argument_count = 0;
  const std::shared_ptr<module::BoundEpoch>* guard = nullptr;
};

namespace entry_kind {
inline constexpr uint8_t unhandled = 1;
inline constexpr uint8_t prepared_value = 2;
inline constexpr uint8_t prepared_error = 4;
inline constexpr uint8_t handler = 5;
}  // namespace entry_kind

struct PostingBoundEntry;
using PostingBoundHandler =
    std::function<PostingBoundResult(PostingBoundEntry& entry, const KnownMemberCall& call)>;

struct PostingBoundEntry {
  uint64_t epoch = 0;
  uint32_t owner_kind = 0;
  uint64_t generation = 0;
  uint8_t kind = entry_kind::handler;
  PostingBoundHandler handler;
  module::RuntimeValue prepared;
  ValueOrigin prepared_origin;
  std::string message;
};

struct PostingBoundSlot {
  uint8_t owner_class = 0;
  uint32_t owner_kind = 0;
  uint64_t generation = 0;
  module::RuntimeValue object;
  std::unordered_map<uint32_t, PostingBoundEntry> entries;  // known-member index -> entry
};

struct PostingBoundState {
  std::shared_ptr<module::BoundEpoch> bank;
  bool owns_bank = false;
  std::vector<PostingBoundSlot> slots;
  std::string bank_error;  // set when the bank was prepared; empty when usable
  // The index of slots by object, and the stamp (epoch object, slot count) it was built for.
  const module::BoundEpoch* index_epoch = nullptr;
  size_t index_size = 0;
  std::unordered_map<uint32_t, std::vector<uint32_t>> index;

  void reset_index() {
    index_epoch = nullptr;
    index_size = 0;
    index.clear();
  }
};

// Whether PELMORA77_BOUND_READ_DIAGNOSTIC is set (to anything); read at each use.
bool bound_read_diagnostics_enabled();

// Seed of the value's kind combined with FNV-1a of its context text, then of its text.
uint32_t value_handle_key_hash(const module::RuntimeValue& value);

// The value with the handle of the first slot holding the same object (kind, context and text),
// when the state's epoch is active; without a handle otherwise.
BoundValue find_bound_origin(PostingBoundState& state, module::RuntimeValue value);

// Answers a known member (its index is the key) of the call's receiver from the receiver's slot,
// or the text of the first check that fails.
PostingBoundResult check_posting_bound_epoch(PostingBoundState& state, uint32_t key,
                                             const KnownMemberCall& call);

}  // namespace pelmora77::module_ir
