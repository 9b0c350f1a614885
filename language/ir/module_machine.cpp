// The machine's undo log and the thread's current machine.
#include "language/ir/module_machine.h"

namespace pelmora77::module_ir {

namespace {

thread_local ModuleMachine* thread_machine = nullptr;

}  // namespace

ModuleMachine* current_machine() { return thread_machine; }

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
