// The machine's undo log, its banks and the thread's current machine.
#include "language/ir/module_machine.h"

#include <string>
#include <utility>

#include "language/ir/linked_shape.h"

namespace pelmora77::module_ir {

namespace {

thread_local ModuleMachine* thread_machine = nullptr;

}  // namespace

ModuleMachine* current_machine() { return thread_machine; }

ModuleBank::~ModuleBank() {
  if (posting.owns_bank && posting.bank)
    posting.bank->active.store(false, std::memory_order_release);
}

void prepare_bank(ModuleBank& bank) {
  PostingBoundState& posting = bank.posting;
  posting.bank_error.clear();
  if (bank.context != nullptr &&
      bank.context->root_context()->bind_object_epoch(posting, posting.bank_error))
    return;
  if (bank.module == nullptr || bank.module->known_member_plans.empty()) {
    posting.bank_error.clear();
    return;
  }
  if (posting.bank_error.empty()) posting.bank_error = "posting-bound-bank-unavailable";
}

RegisteredBinding* find_registered_binding(ModuleBank& bank, uint32_t slot, std::string& error) {
  const auto [found, made] = bank.registered.try_emplace(slot);
  RegisteredBinding& binding = found->second;
  if (!made) {
    if (binding.state != 0) return &binding;
    error = "module-ir-binding-reentry;kind=registered;slot=" + std::to_string(slot);
    return nullptr;
  }
  const auto invalid = [&binding](const char* text) {
    binding.state = 3;
    binding.error = text;
    return &binding;
  };
  if (bank.context == nullptr) return invalid("runtime-context-unavailable");
  const Module* module = bank.module;
  if (module == nullptr || slot >= module->linked_calls.size() || !module->linked_shape ||
      slot >= module->linked_shape->registered_descriptors.size())
    return invalid("module-ir-registered-call-invalid");
  // The context may run module code while it links; the entry stays at its address meanwhile.
  std::shared_ptr<const module::LinkedRuntimeCall> linked =
      bank.context->link_registered_call(module->linked_shape->registered_descriptors[slot]);
  RegisteredBinding& settled = bank.registered[slot];
  if (!linked) {
    settled.state = 2;
    return &settled;
  }
  module::RuntimeValue bound;
  if (linked->bound_value(bound)) settled.bound_value = std::move(bound);
  settled.linked_call = std::move(linked);
  settled.state = 1;
  return &settled;
}

ModuleBank& ModuleMachine::bank_for(const Module& module, module::IRuntimeContext* context) {
  for (const std::unique_ptr<ModuleBank>& bank : banks)
    if (bank->module == &module && bank->context == context) return *bank;
  auto bank = std::make_unique<ModuleBank>();
  bank->module = &module;
  bank->context = context;
  prepare_bank(*bank);
  banks.push_back(std::move(bank));
  return *banks.back();
}

void ModuleMachine::release_banks(size_t kept) {
  while (banks.size() > kept) banks.pop_back();
}

CurrentMachineScope::CurrentMachineScope(ModuleMachine* machine) : previous_(thread_machine) {
  thread_machine = machine;
}

CurrentMachineScope::~CurrentMachineScope() { thread_machine = previous_; }

void ModuleMachine::open_checkpoint() { checkpoints.push_back(static_cast<uint32_t>(undo.size())); }

void ModuleMachine::commit_checkpoint() {
  if (checkpoints.empty()) return;
  const uint32_t mark = checkpoints.back();
  checkpoints.pop_back();
  if (checkpoints.empty()) {
    undo.clear();
    return;
  }
  // The enclosing checkpoint keeps the first value it saw of each slot: entries of the closed
  // one for slots it already recorded go.
  const uint32_t outer = checkpoints.back();
  size_t kept = mark;
  for (size_t i = mark; i < undo.size(); ++i) {
    bool recorded = false;
    for (size_t j = outer; j < mark && !recorded; ++j)
      recorded = undo[j].table == undo[i].table && undo[j].index == undo[i].index;
    if (recorded) continue;
    if (kept != i) undo[kept] = std::move(undo[i]);
    ++kept;
  }
  undo.resize(kept);
}

void ModuleMachine::rollback_checkpoint() {
  if (checkpoints.empty()) return;
  const uint32_t mark = checkpoints.back();
  checkpoints.pop_back();
  while (undo.size() > mark) {
    UndoEntry& entry = undo.back();
    if (entry.table != nullptr && entry.index < entry.table->size())
      (*entry.table)[entry.index] = std::move(entry.previous);
    undo.pop_back();
  }
  if (checkpoints.empty()) undo.clear();
}

void ModuleMachine::assign_with_undo(std::vector<module::RuntimeValue>& table, uint32_t index,
                                     module::RuntimeValue value) {
  if (index >= table.size()) return;
  if (!checkpoints.empty()) {
    bool recorded = false;
    for (size_t i = checkpoints.back(); i < undo.size() && !recorded; ++i)
      recorded = undo[i].table == &table && undo[i].index == index;
    if (!recorded) undo.push_back(UndoEntry{&table, index, table[index]});
  }
  table[index] = std::move(value);
}

void ModuleMachine::forget_table(const std::vector<module::RuntimeValue>* table) {
  size_t kept = 0;
  for (size_t i = 0; i < undo.size(); ++i) {
    if (undo[i].table == table) {
      // Later checkpoints start earlier now.
      for (uint32_t& mark : checkpoints)
        if (mark > kept) --mark;
      continue;
    }
    if (kept != i) undo[kept] = std::move(undo[i]);
    ++kept;
  }
  undo.resize(kept);
}

}  // namespace pelmora77::module_ir
