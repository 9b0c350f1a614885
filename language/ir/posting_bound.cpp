// The posting-bound checks: issuing handles from a bank's slot index and answering a known member
// from its entry under the epoch, owner and generation checks.
#include "language/ir/posting_bound.h"

#include <string_view>
#include <utility>

#include "platform/environment.h"

namespace pelmora77::module {

uint64_t next_bound_epoch_number() {
  static std::atomic<uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace pelmora77::module

namespace pelmora77::module_ir {

namespace {

uint32_t fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

uint32_t combine_hash(uint32_t seed, uint32_t part) {
  return seed ^ (part + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

bool same_object(const module::RuntimeValue& a, const module::RuntimeValue& b) {
  return a.kind() == b.kind() && a.context() == b.context() && a.text() == b.text();
}

PostingBoundResult refused(std::string text) {
  PostingBoundResult result;
  result.error = std::move(text);
  return result;
}

std::string bank_refusal(std::string_view reason, uint64_t epoch) {
  return "posting-bound-epoch-mismatch;source=bank;reason=" + std::string(reason) +
         ";epoch=" + std::to_string(epoch);
}

}  // namespace

bool bound_read_diagnostics_enabled() {
  return platform::get_environment_variable(u"PELMORA77_BOUND_READ_DIAGNOSTIC").has_value();
}

uint32_t value_handle_key_hash(const module::RuntimeValue& value) {
  uint32_t seed = static_cast<uint32_t>(value.kind());
  seed = combine_hash(seed, fnv1a(value.context()));
  return combine_hash(seed, fnv1a(value.text()));
}

BoundValue find_bound_origin(PostingBoundState& state, module::RuntimeValue value) {
  BoundValue result{std::move(value), ValueOrigin()};
  const module::BoundEpoch* epoch = state.bank.get();
  if (result.value.kind() != module::runtime_kind::object || epoch == nullptr ||
      !epoch->active.load(std::memory_order_acquire))
    return result;
  if (state.index_epoch != epoch || state.index_size != state.slots.size()) {
    state.index.clear();
    state.index.reserve(state.slots.size());
    for (uint32_t i = 0; i < state.slots.size(); ++i)
      state.index[value_handle_key_hash(state.slots[i].object)].push_back(i);
    state.index_epoch = epoch;
    state.index_size = state.slots.size();
  }
  const auto found = state.index.find(value_handle_key_hash(result.value));
  if (found == state.index.end()) return result;
  for (const uint32_t position : found->second) {
    const PostingBoundSlot& slot = state.slots[position];
    if (!same_object(slot.object, result.value)) continue;
    ValueOrigin& origin = result.origin;
    origin.epoch = epoch->epoch;
    origin.slot = position;
    origin.generation = slot.generation;
    origin.owner_kind = slot.owner_kind;
    origin.owner_class = slot.owner_class;
    origin.present = 1;
    break;
  }
  return result;
}

PostingBoundResult check_posting_bound_epoch(PostingBoundState& state, uint32_t key,
                                             const KnownMemberCall& call) {
  const module::BoundEpoch* bank = state.bank.get();
  if (bank == nullptr)
    return refused("posting-bound-epoch-mismatch;source=bank;reason=missing-epoch");
  const uint64_t epoch = bank->epoch;
  if (!bank->sealed) return refused(bank_refusal("unsealed", epoch));
  if (!bank->active.load(std::memory_order_acquire))
    return refused(bank_refusal("inactive", epoch));
  if (call.guard == nullptr) return refused(bank_refusal("missing-guard", epoch));
  if (call.guard->get() != bank) {
    const uint64_t guard = *call.guard ? (*call.guard)->epoch : 0;
    return refused(bank_refusal("guard-bank", epoch) + ";guard=" + std::to_string(guard));
  }
  if (call.receiver == nullptr || !call.receiver->origin.present)
    return refused(bank_refusal("missing-receiver", epoch));
  const ValueOrigin& handle = call.receiver->origin;
  if (handle.epoch != epoch)
    return refused(bank_refusal("receiver-epoch", epoch) +
                   ";receiver=" + std::to_string(handle.epoch));
  if (handle.slot >= state.slots.size()) return refused("posting-bound-instance-mismatch");
  PostingBoundSlot& slot = state.slots[handle.slot];
  if (slot.owner_class != handle.owner_class || slot.owner_kind != handle.owner_kind)
    return refused("posting-bound-owner-mismatch");
  if (slot.generation != handle.generation) return refused("posting-bound-instance-mismatch");
  const auto found = slot.entries.find(key);
  if (found == slot.entries.end()) return refused("posting-reference-not-bound");
  PostingBoundEntry& entry = found->second;
  if (entry.epoch != handle.epoch)
    return refused("posting-bound-epoch-mismatch;source=bank;reason=entry-epoch;entry=" +
                   std::to_string(entry.epoch) + ";receiver=" + std::to_string(handle.epoch));
  if (entry.owner_kind != handle.owner_kind) return refused("posting-bound-owner-mismatch");
  if (entry.generation != handle.generation) return refused("posting-bound-instance-mismatch");
  switch (entry.kind) {
    case entry_kind::unhandled:
      return refused(entry.message.empty() ? "runtime-member-unhandled" : entry.message);
    case entry_kind::prepared_value:
    case entry_kind::prepared_value + 1: {
      PostingBoundResult result;
      result.failed = false;
      result.value = entry.prepared;
      result.origin = entry.prepared_origin;
      result.error.clear();
      return result;
    }
    case entry_kind::prepared_error:
      return refused(entry.message.empty() ? "posting-bound-prepared-error" : entry.message);
    default:
      break;
  }
  if (!entry.handler) return refused("posting-bound-entry-unavailable");
  PostingBoundResult result = entry.handler(entry, call);
  if (!result.failed && !result.origin.present) {
    BoundValue issued = find_bound_origin(state, std::move(result.value));
    result.value = std::move(issued.value);
    result.origin = issued.origin;
  }
  return result;
}

}  // namespace pelmora77::module_ir
