// Prepared call plans: calls of the linked global functions and member accesses on receivers of
// a known kind are tied to the static linked tables and entered in the module's linked-call
// table; member reads and a few member calls on proven documents, catalogs, value tables,
// accounts and operations, or on unproven names of the runtime context, get a known-member plan.
// Everything else keeps the generic route, and the binding report says why.
#include <optional>
#include <string>

#include "core/text/text.h"
#include "language/ir/binding_internal.h"
#include "language/ir/ir_format.h"
#include "language/source/linked_functions.h"
#include "platform/environment.h"

namespace pelmora77::module_ir {

namespace binding_detail {

bool is_static_system_root_name(const std::string& folded_name) {
  static const std::string names[] = {fold("Константа"),    fold("Метаданные"),  fold("Форма"),
                                      fold("Перечисление"), fold("Enumeration"), fold("Enum")};
  for (const std::string& name : names)
    if (folded_name == name) return true;
  return false;
}

}  // namespace binding_detail

namespace {

using namespace binding_detail;

// Read afresh on each use: a test or an operator may turn linking off while the process runs.
bool switched_off(std::u16string_view name) {
  const std::optional<std::u16string> value = platform::get_environment_variable(name);
  return value.has_value() && *value == u"0";
}

bool is_member_access(uint8_t kind) {
  return kind == ir_node::member_call || kind == ir_node::member_read ||
         kind == ir_node::member_write;
}

bool named(const ExpressionNode& node, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (text::utf8_equal(node.text, name)) return true;
  return false;
}

void bind_entry(Module& module, ExpressionNode& node, const LinkedCall& entry) {
  uint32_t index = 0;
  while (index < module.linked_calls.size() && !module.linked_calls[index].same_entry(entry))
    ++index;
  if (index == module.linked_calls.size()) module.linked_calls.push_back(entry);
  node.binding_kind = binding_kind::linked_call;
  node.slot = index;
  if (entry.receiver_guard) {
    ++module.binding_report.receiver_guards;
    module.binding_report.guard_notes.push_back("registered-receiver-type-guard:" + node.text);
  }
}

void link_global_function(ModuleState& state, ExpressionNode& node) {
  if (state.is_procedure(fold(node.text))) return;
  const module::LinkedGlobalFunction* function = module::find_linked_owner_kind(node.text);
  if (function == nullptr || !function->enabled) return;
  if (function->identifier == 5 && switched_off(u"PELMORA77_ACCOUNT_BY_CODE_DIRECT")) return;
  if (function->identifier == 6 && switched_off(u"PELMORA77_EMPTY_VALUE_DIRECT")) return;
  LinkedCall entry;
  entry.owner_kind = 1;
  entry.member_id = function->identifier;
  entry.entry_class = 1;
  entry.owner_name = std::string(function->russian);
  entry.member_name = std::string(function->russian);
  bind_entry(state.module, node, entry);
}

void link_member(ModuleState& state, ProcedureState& bound, uint32_t index) {
  ExpressionNode& node = bound.procedure.nodes[index];
  const ExpressionNode& receiver = bound.procedure.nodes[node.children[0]];
  const TypeProof& proof = bound.recorded[node.children[0]];
  const module::LinkedMethodDescriptor* candidate = nullptr;
  bool guard = false;
  if (!proof.empty()) {
    if (proof.created && (proof.kind == proof_kind::document || proof.kind == proof_kind::catalog))
      return;
    for (uint32_t n = 0; n < module::linked_method_descriptor_count() && !candidate; ++n) {
      const module::LinkedMethodDescriptor* row = module::linked_method_descriptor_at(n);
      if (row->owner_kind == proof.kind && text::utf8_equal(row->member_name, node.text))
        candidate = row;
    }
  } else if (receiver.kind == ir_node::identifier &&
             receiver.binding_kind == binding_kind::context_symbol) {
    candidate = module::find_linked_method_descriptor_by_name(receiver.text, node.text);
  }
  if (candidate == nullptr && node.kind == ir_node::member_call && node.children.size() == 2 &&
      named(node, {"ПринадлежитГруппе"})) {
    candidate = module::find_linked_method_descriptor(9, 1);
    guard = true;
  }
  if (candidate == nullptr) return;
  const int32_t form = node.kind == ir_node::member_call ? module::linked_call_form::statement_call
                       : node.kind == ir_node::member_read
                           ? module::linked_call_form::property_read
                           : module::linked_call_form::property_write;
  const uint32_t arguments = static_cast<uint32_t>(node.children.size() - 1);
  if (!module::linked_method_accepts(*candidate, form, arguments)) return;
  LinkedCall entry;
  entry.owner_kind = candidate->owner_kind;
  entry.member_id = candidate->member_id;
  entry.entry_class = 2;
  entry.owner_name = std::string(module::linked_object_kind_name(*candidate));
  entry.member_name = std::string(candidate->member_name);
  entry.property_write = form == module::linked_call_form::property_write ? 1 : 0;
  entry.receiver_guard = guard ? 1 : 0;
  bind_entry(state.module, node, entry);
}

// Member reads that are the receiver of a periodic Получить: Справочник.X.Реквизит.Получить(...)
void mark_periodic_receivers(ProcedureState& bound) {
  const std::vector<ExpressionNode>& nodes = bound.procedure.nodes;
  for (const ExpressionNode& node : nodes) {
    if (node.kind != ir_node::member_call || node.children.empty() || !named(node, {"Получить"}))
      continue;
    const uint32_t read = node.children[0];
    if (nodes[read].kind != ir_node::member_read || nodes[read].children.empty()) continue;
    const uint32_t owner = nodes[read].children[0];
    const TypeProof& proof = bound.recorded[owner];
    const bool catalog =
        proof.kind == proof_kind::catalog && !proof.names.empty() && !proof.created;
    const bool context_name = proof.empty() && nodes[owner].kind == ir_node::identifier &&
                              nodes[owner].binding_kind == binding_kind::context_symbol &&
                              !is_static_system_root_name(fold(nodes[owner].text));
    if (catalog || context_name) bound.periodic[read] = 1;
  }
}

bool rooted_at_static_root(const std::vector<ExpressionNode>& nodes, uint32_t index) {
  // Children come before their parents, so the walk only goes down and ends.
  uint32_t current = index;
  while (true) {
    const ExpressionNode& node = nodes[current];
    if (node.binding_kind == binding_kind::static_root) return true;
    if ((node.kind != ir_node::member_call && node.kind != ir_node::member_read) ||
        node.children.empty() || node.children[0] >= current)
      return false;
    current = node.children[0];
  }
}

bool is_string_literal(const std::vector<ExpressionNode>& nodes, uint32_t index) {
  return nodes[index].kind == ir_node::string;
}

void plan_member(ModuleState& state, ProcedureState& bound, uint32_t index) {
  std::vector<ExpressionNode>& nodes = bound.procedure.nodes;
  ExpressionNode& node = nodes[index];
  const uint32_t receiver_index = node.children[0];
  const ExpressionNode& receiver = nodes[receiver_index];
  const TypeProof proof = bound.recorded[receiver_index];
  const bool read = node.kind == ir_node::member_read;
  const bool call = node.kind == ir_node::member_call;
  const size_t operands = node.children.size();
  const bool column_get = call && operands == 3 && named(node, {"ПолучитьЗначение"}) &&
                          is_string_literal(nodes, node.children[2]) &&
                          proof.kind == proof_kind::value_table;
  const bool column_total = call && operands == 2 && named(node, {"Итог"}) &&
                            is_string_literal(nodes, node.children[1]) &&
                            proof.kind == proof_kind::value_table;
  if (node.binding_kind == binding_kind::linked_call && !column_get && !column_total) return;

  KnownMemberPlan plan;
  plan.receiver_binding = receiver.binding_kind;
  plan.receiver_slot = receiver.slot;
  plan.receiver_proof_kind = proof.kind;
  plan.receiver_proof_names = proof.names;
  plan.member_name = node.text;
  auto set = [&](uint8_t plan_kind, uint8_t access) {
    plan.plan_kind = plan_kind;
    plan.access_code = access;
  };
  const bool object_receiver =
      (proof.kind == proof_kind::document || proof.kind == proof_kind::catalog) && !proof.created &&
      !proof.names.empty();
  const bool context_receiver = proof.empty() && receiver.kind == ir_node::identifier &&
                                receiver.binding_kind == binding_kind::context_symbol &&
                                !is_static_system_root_name(fold(receiver.text));
  bool planned = true;
  if (read && proof.kind == proof_kind::value_table) {
    set(2, 2);
  } else if (column_get) {
    set(3, 2);
    plan.member_name = nodes[node.children[2]].text;
    plan.min_arguments = plan.max_arguments = 1;
    plan.literal_argument = 1;
  } else if (column_total) {
    set(6, 2);
    plan.member_name = nodes[node.children[1]].text;
  } else if (object_receiver && (read || (call && operands == 1))) {
    if (proof.names.size() == 1) plan.owner_name = proof.names[0];
    if (bound.periodic[index]) {
      set(1, 1);
    } else {
      set(4, 3);
      TypeProof member;
      member.kind = proof_kind::object_member;
      member.names = proof.names;
      bound.recorded[index] = member;
    }
  } else if (context_receiver &&
             (read || (call && operands == 1 && named(node, {"Выбран", "selected"})))) {
    if (bound.periodic[index]) {
      set(1, 1);
    } else {
      set(4, 3);
      TypeProof member;
      member.kind = proof_kind::object_member;
      bound.recorded[index] = member;
    }
  } else if (read && proof.kind == proof_kind::document_object) {
    set(1, 1);
  } else if (proof.kind == proof_kind::account_by_code && (read || (call && operands == 1)) &&
             named(node, {"Выбран", "selected", "Код", "code", "Валютный", "Забалансовый",
                          "Количественный", "КоличествоСубконто", "subcontocount"})) {
    set(1, 1);
  } else if (call && (operands == 1 || operands == 2) && named(node, {"Получить"}) &&
             proof.kind == proof_kind::object_member) {
    set(5, 3);
    plan.receiver_proof_kind = proof_kind::object_member;
    plan.max_arguments = 1;
    plan.periodic_read = 1;
  } else {
    planned = false;
  }
  BindingReport& report = state.module.binding_report;
  if (!planned || plan.member_name.empty()) {
    if (!proof.empty()) {
      ++report.unimplemented;
      report.unimplemented_notes.push_back("known-owner-unimplemented:" + plan.member_name);
    } else {
      ++report.late_bound;
      report.late_bound_notes.push_back("unknown-receiver:" + plan.member_name);
    }
    return;
  }
  plan.index = static_cast<uint32_t>(state.module.known_member_plans.size());
  plan.plan_id = plan.index + 1;
  plan.node = index;
  node.binding_kind = binding_kind::known_member;
  node.slot = plan.index;
  state.module.known_member_plans.push_back(std::move(plan));
  ++report.static_bindings;
  ++report.static_members;
  report.bound_notes.push_back("known-member:source-expression:" + std::to_string(index));
}

}  // namespace

namespace binding_detail {

void bind_linked_calls(ModuleState& state, ProcedureState& bound) {
  std::vector<ExpressionNode>& nodes = bound.procedure.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind == ir_node::call)
      link_global_function(state, nodes[i]);
    else if (is_member_access(nodes[i].kind) && !nodes[i].children.empty())
      link_member(state, bound, i);
  }
}

void plan_known_members(ModuleState& state, ProcedureState& bound) {
  mark_periodic_receivers(bound);
  const std::vector<ExpressionNode>& nodes = bound.procedure.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const ExpressionNode& node = nodes[i];
    if ((node.kind != ir_node::member_call && node.kind != ir_node::member_read) ||
        node.children.empty() || node.binding_kind == binding_kind::static_enumeration_value ||
        rooted_at_static_root(nodes, node.children[0]))
      continue;
    plan_member(state, bound, i);
  }
}

}  // namespace binding_detail

}  // namespace pelmora77::module_ir
