// The banks of compiled code under a module context: the links of its registered calls, the epoch
// a bank is bound to, and the context's value tables attached to it, each column read by a known
// member answered from the table's prepared column read instead of a member call.
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/text/text.h"
#include "language/ir/bound_records.h"
#include "language/ir/posting_bound.h"
#include "language/source/linked_functions.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {

namespace {

constexpr uint32_t kValueTableOwner = 4;
constexpr uint8_t kValueTableClass = 2;

// The column read of one known member of one table, prepared on first use and again once the
// table's columns changed.
struct ColumnReadEntry {
  ValueTableRuntime* tables = nullptr;
  RuntimeValue handle;
  std::string column;
  uint8_t form = 2;
  std::optional<ValueTableRuntime::BoundColumnRead> read;
};

module_ir::PostingBoundResult answer_column_read(ColumnReadEntry& state,
                                                 const module_ir::KnownMemberCall& call) {
  module_ir::PostingBoundResult result;
  if (!state.read || !state.read->shape_lease || !state.read->shape_lease->valid) {
    ValueTableRuntime::BoundColumnRead read;
    std::string error;
    if (!bind_value_table_column(*state.tables, state.handle, state.column, &read, &error)) {
      result.error = std::move(error);
      return result;
    }
    state.read = std::move(read);
  }
  RuntimeResponse response;
  if (state.form == 6)
    response = state.tables->bound_column_total(*state.read);
  else if (state.form == 3 && call.argument_count == 1 && call.arguments != nullptr)
    response = state.tables->read_bound_row(*state.read, call.arguments[0].value);
  else if (state.form == 2 && call.argument_count == 0)
    response = state.tables->read_bound_current(*state.read);
  if (!response.handled || !response.ok) {
    result.error = response.code;
    return result;
  }
  result.failed = false;
  result.error.clear();
  result.value = std::move(response.value);
  return result;
}

}  // namespace

std::shared_ptr<const LinkedRuntimeCall> ModuleContext::link_registered_call(
    const RegisteredCallDescriptor& descriptor) {
  const RuntimeValue* bound = nullptr;
  if (descriptor.second_mode == request_kind::global_name) {
    const LinkedGlobalFunction* row = find_linked_owner_entry(descriptor.member_id);
    if (row == nullptr) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    if (session_state_->exported_procedures.count(text::utf8_fold_case(row->russian)))
      return nullptr;
  } else if (descriptor.second_mode == request_kind::object_member) {
    // A member of a global object is bound to that object, as the global context binds it.
    const LinkedMethodDescriptor* row =
        find_linked_method_descriptor(descriptor.owner_kind, descriptor.member_id);
    if (row != nullptr && row->enabled != 0) {
      bound = global_.find_constant(row->owner_name);
      if (bound == nullptr) return nullptr;
    }
  }
  return global_.registry().link_call(this, descriptor, *this, bound);
}

bool ModuleContext::bind_object_epoch(module_ir::PostingBoundState& state, std::string& error) {
  error.clear();
  state.reset_index();
  if (state.owns_bank && state.bank) state.bank->active.store(false, std::memory_order_release);
  state.slots.clear();
  if (!state.bank || state.owns_bank) {
    auto bank = std::make_shared<BoundEpoch>();
    bank->owner = this;
    bank->created = next_bound_epoch_number();
    bank->epoch = bank->created;
    bank->active.store(true, std::memory_order_release);
    state.bank = std::move(bank);
    state.owns_bank = true;
  }
  state.bank->sealed = true;
  return true;
}

bool ModuleContext::resolve_known_member(const std::vector<module_ir::KnownMemberPlan>& members,
                                         const module_ir::BoundValue& receiver,
                                         module_ir::PostingBoundState& state,
                                         module_ir::ValueOrigin& origin, std::string& error) {
  state.reset_index();
  error.clear();
  for (const module_ir::KnownMemberPlan& member : members) {
    if (member.version != 1) {
      error = "known-member-descriptor-version-invalid";
      return false;
    }
  }
  const BoundEpoch* bank = state.bank.get();
  const RuntimeValue& value = receiver.value;
  ValueTableRuntime::Snapshot* table = value.kind() == runtime_kind::object &&
                                               value.context() == "value_table" &&
                                               holds_object(value)
                                           ? value_tables_->find_table(value.text())
                                           : nullptr;
  if (table == nullptr || bank == nullptr || !bank->sealed ||
      !bank->active.load(std::memory_order_acquire) || bank->strict || bank->owner != this ||
      bank->created == 0 || bank->created != bank->epoch) {
    error = "posting-invocation-receiver-unavailable";
    return false;
  }
  const uint64_t generation = static_cast<uint64_t>(table->instance_identity);
  uint32_t position = 0;
  while (position < state.slots.size() &&
         !(state.slots[position].owner_class == kValueTableClass &&
           state.slots[position].object.context() == value.context() &&
           state.slots[position].object.text() == value.text()))
    ++position;
  if (position == state.slots.size()) {
    module_ir::PostingBoundSlot slot;
    slot.owner_class = kValueTableClass;
    slot.owner_kind = kValueTableOwner;
    slot.object = value;
    state.slots.push_back(std::move(slot));
  }
  module_ir::PostingBoundSlot& slot = state.slots[position];
  if (slot.generation != generation) {
    // Another table under the same handle: nothing prepared for the old one holds.
    slot.generation = generation;
    slot.entries.clear();
  }
  for (const module_ir::KnownMemberPlan& member : members) {
    if (member.receiver_proof_kind != kValueTableOwner || member.access_code != kValueTableClass)
      continue;
    if (member.plan_kind != 2 && member.plan_kind != 3 && member.plan_kind != 6) continue;
    module_ir::PostingBoundEntry entry;
    entry.epoch = bank->epoch;
    entry.owner_kind = kValueTableOwner;
    entry.generation = generation;
    entry.kind = module_ir::entry_kind::handler;
    auto read = std::make_shared<ColumnReadEntry>();
    read->tables = value_tables_.get();
    read->handle = value;
    read->column = member.member_name;
    read->form = member.plan_kind;
    entry.handler = [read](module_ir::PostingBoundEntry&, const module_ir::KnownMemberCall& call) {
      return answer_column_read(*read, call);
    };
    slot.entries[member.index] = std::move(entry);
  }
  origin.epoch = bank->epoch;
  origin.slot = position;
  origin.generation = generation;
  origin.owner_kind = kValueTableOwner;
  origin.owner_class = kValueTableClass;
  return true;
}

}  // namespace pelmora77::module
