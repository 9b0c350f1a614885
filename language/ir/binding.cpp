// One binding pass over a decoded module, in the order the machine relies on: module variable
// and procedure indexes, module variable proofs, then per procedure its frame, implicit locals,
// identifier bindings, enumeration roots, the proof dataflow and return proof, linked calls and
// known-member plans, node proofs and parameter defaults; finally every procedure is lowered and
// woven, and the module's linked preparation shape is rebuilt.
#include "language/ir/binding.h"

#include <charconv>

#include "core/text/text.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "language/ir/binding_internal.h"
#include "language/ir/ir_format.h"
#include "language/ir/linked_shape.h"
#include "language/source/evaluator.h"

namespace pelmora77::module_ir {

namespace binding_detail {

std::string fold(std::string_view name) { return text::utf8_copy_or_empty(name); }

const Procedure* ModuleState::find_procedure(const std::string& folded_name) const {
  const auto found = procedure_index.find(folded_name);
  if (found == procedure_index.end() || found->second >= module.procedures.size()) return nullptr;
  return &module.procedures[found->second];
}

}  // namespace binding_detail

namespace {

using namespace binding_detail;

bool is_enumeration_root(const std::string& folded_name) {
  static const std::string names[] = {fold("Перечисление"), fold("Enumeration"), fold("Enum")};
  for (const std::string& name : names)
    if (folded_name == name) return true;
  return false;
}

// "x[0]" gives the base "x"; anything else gives nothing.
bool array_base(const std::string& name, std::string& base) {
  if (name.size() < 4 || name.compare(name.size() - 3, 3, "[0]") != 0) return false;
  base = name.substr(0, name.size() - 3);
  return true;
}

// Step 1: module variables by folded name; arrays by base name with their element count.
void index_module_variables(ModuleState& state) {
  const std::vector<std::string>& names = state.module.module_variables;
  std::vector<std::string> folded(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    folded[i] = fold(names[i]);
    state.variable_index.emplace(folded[i], static_cast<uint32_t>(i));
  }
  for (size_t i = 0; i < folded.size(); ++i) {
    std::string base;
    if (!array_base(folded[i], base)) continue;
    state.variable_index.emplace(base, static_cast<uint32_t>(i));
    uint32_t count = 1;
    while (i + count < folded.size() &&
           folded[i + count] == base + "[" + std::to_string(count) + "]")
      ++count;
    state.module_arrays.emplace(base, count);
  }
}

// Step 2.
void index_procedures(ModuleState& state) {
  Module& module = state.module;
  module.procedures_by_id.clear();
  state.modifies_parameter.assign(module.procedures.size(), {});
  state.name_uses.clear();
  state.name_uses.resize(module.procedures.size());
  for (size_t i = 0; i < module.procedures.size(); ++i) {
    Procedure& procedure = module.procedures[i];
    procedure.id = static_cast<uint32_t>(i);
    state.procedure_index.emplace(fold(procedure.name), procedure.id);
    module.procedures_by_id.push_back(&procedure);
    state.modifies_parameter[i].assign(procedure.parameters.size(), 0);
  }
}

// Step 7.
void reset_procedure(Procedure& procedure) {
  procedure.frame_slot_names.clear();
  procedure.frame_slot_index.clear();
  for (ExpressionNode& node : procedure.nodes) {
    node.binding_kind = binding_kind::unbound;
    node.binding_attributes[0] = node.binding_attributes[1] = node.binding_attributes[2] = 0;
    node.slot = 0;
    node.proof_kind = 0;
    node.proof_names.clear();
  }
  for (Statement& statement : procedure.statements) {
    statement.target_binding_kind = binding_kind::unbound;
    statement.target_binding_attributes[0] = statement.target_binding_attributes[1] =
        statement.target_binding_attributes[2] = 0;
    statement.target_slot = 0;
  }
}

void add_slot(Procedure& procedure, const std::string& folded_name) {
  if (folded_name.empty() || procedure.frame_slot_index.count(folded_name) != 0) return;
  const uint32_t slot = static_cast<uint32_t>(procedure.frame_slot_names.size());
  procedure.frame_slot_names.push_back(folded_name);
  procedure.frame_slot_index.emplace(folded_name, slot);
}

// Steps 8 and 9.
void build_frame(ModuleState& state, ProcedureState& bound) {
  Procedure& procedure = bound.procedure;
  for (const Parameter& parameter : procedure.parameters) add_slot(procedure, fold(parameter.name));
  for (const std::string& local : procedure.locals) add_slot(procedure, fold(local));
  const size_t declared = procedure.frame_slot_names.size();
  for (size_t slot = 0; slot < declared; ++slot) {
    std::string base;
    if (array_base(procedure.frame_slot_names[slot], base))
      procedure.frame_slot_index.emplace(base, static_cast<uint32_t>(slot));
  }
  for (const Statement& statement : procedure.statements) {
    if (statement.kind != ir_statement::assign || statement.text.empty()) continue;
    const std::string name = fold(statement.text);
    if (name.empty() || procedure.frame_slot_index.count(name) != 0 ||
        state.variable_index.count(name) != 0)
      continue;
    add_slot(procedure, name);
    bound.implicit_locals.insert(name);
  }
}

// Step 10: (kind, slot) of a name; nothing found gives kind 0.
std::pair<uint8_t, uint32_t> resolve_name(const ModuleState& state, const ProcedureState& bound,
                                          const std::string& name) {
  const auto slot = bound.procedure.frame_slot_index.find(name);
  if (slot != bound.procedure.frame_slot_index.end()) {
    return {
        bound.implicit_locals.count(name) != 0 ? binding_kind::implicit_local : binding_kind::local,
        slot->second};
  }
  const auto variable = state.variable_index.find(name);
  if (variable != state.variable_index.end())
    return {binding_kind::module_variable, variable->second};
  return {binding_kind::unbound, 0};
}

void bind_identifiers(const ModuleState& state, ProcedureState& bound) {
  for (ExpressionNode& node : bound.procedure.nodes) {
    if (node.kind != ir_node::identifier) continue;
    const auto [kind, slot] = resolve_name(state, bound, fold(node.text));
    node.binding_kind = kind == binding_kind::unbound ? binding_kind::context_symbol : kind;
    node.slot = slot;
  }
  for (Statement& statement : bound.procedure.statements) {
    if (statement.kind != ir_statement::assign || statement.text.empty()) continue;
    const auto [kind, slot] = resolve_name(state, bound, fold(statement.text));
    statement.target_binding_kind =
        kind == binding_kind::unbound ? binding_kind::implicit_local : kind;
    statement.target_slot = slot;
  }
}

// Step 11.
void bind_enumeration_roots(ModuleState& state, ProcedureState& bound) {
  Module& module = state.module;
  Procedure& procedure = bound.procedure;
  BindingReport& report = module.binding_report;
  for (const Statement& statement : procedure.statements) {
    if (statement.kind == ir_statement::assign &&
        statement.target_binding_kind == binding_kind::implicit_local &&
        is_enumeration_root(fold(statement.text))) {
      ++report.late_bound;
      ++report.late_bound_roots;
      report.late_bound_notes.push_back("late-bound-system-root:enumeration");
      return;
    }
  }
  for (ExpressionNode& node : procedure.nodes) {
    if (node.kind != ir_node::identifier || node.binding_kind != binding_kind::context_symbol ||
        !is_enumeration_root(fold(node.text)))
      continue;
    uint32_t root = 0;
    while (root < module.static_roots.size() && !(module.static_roots[root].kind == 1 &&
                                                  module.static_roots[root].name == "Перечисление"))
      ++root;
    if (root == module.static_roots.size())
      module.static_roots.push_back(
          StaticRoot{1, "Перечисление", "context-symbol; lexical-frame-module-clear"});
    node.binding_kind = binding_kind::static_root;
    node.slot = root;
    ++report.static_bindings;
    report.bound_notes.push_back("static-system-root:enumeration");
  }
  const std::vector<ExpressionNode>& nodes = procedure.nodes;
  auto single_read = [&](uint32_t index) {
    const ExpressionNode& node = nodes[index];
    return node.kind == ir_node::member_read && node.children.size() == 1 && !node.text.empty();
  };
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!single_read(i)) continue;
    const uint32_t middle = nodes[i].children[0];
    if (!single_read(middle)) continue;
    if (nodes[nodes[middle].children[0]].binding_kind != binding_kind::static_root) continue;
    const StaticEnumerationValue entry{1, nodes[middle].text, nodes[i].text,
                                       "static-root/member-read/member-read; "
                                       "lexical-frame-module-clear"};
    const auto [found, added] = state.enumeration_values.emplace(
        entry.kind_name + '\0' + entry.value_name,
        static_cast<uint32_t>(module.static_enumeration_values.size()));
    if (added) module.static_enumeration_values.push_back(entry);
    const uint32_t index = found->second;
    procedure.nodes[i].binding_kind = binding_kind::static_enumeration_value;
    procedure.nodes[i].slot = index;
    bound.consumed[middle] = 1;
    ++report.static_members;
    report.bound_notes.push_back("static-enumeration-value:" + entry.kind_name + "." +
                                 entry.value_name);
  }
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const ExpressionNode& node = nodes[i];
    if (node.kind != ir_node::member_call && node.kind != ir_node::member_read &&
        node.kind != ir_node::member_write)
      continue;
    if (node.children.empty() || bound.consumed[i] ||
        nodes[node.children[0]].binding_kind != binding_kind::static_root)
      continue;
    if (node.kind == ir_node::member_call) {
      ++report.late_bound;
      report.late_bound_notes.push_back("dynamic-system-root-member:" + node.text);
    } else {
      ++report.unimplemented;
      report.unimplemented_notes.push_back("known-system-root-member-unimplemented:" + node.text);
    }
  }
}

// Steps 15 and 16.
void finish_procedure(ProcedureState& bound) {
  Procedure& procedure = bound.procedure;
  for (size_t i = 0; i < procedure.nodes.size(); ++i) {
    ExpressionNode& node = procedure.nodes[i];
    const TypeProof& proof = bound.recorded[i];
    if (proof.created == 0) {
      node.proof_kind = proof.kind;
      node.proof_names = proof.names;
    }
  }
  procedure.parameter_defaults.clear();
  bool defaults_built = true;
  for (const Parameter& parameter : procedure.parameters) {
    module::RuntimeValue value;
    if (!make_parameter_default_value(parameter, value)) defaults_built = false;
    procedure.parameter_defaults.push_back(std::move(value));
  }
  if (!defaults_built && procedure.lowered) {
    procedure.lowered = false;
    procedure.unlowered_reason = "parameter-default-invalid";
  }
  procedure.implicit_local_flags.assign(procedure.frame_slot_names.size(), 0);
  for (const std::string& name : bound.implicit_locals)
    procedure.implicit_local_flags[procedure.frame_slot_index.at(name)] = 1;
}

bool parse_int64(std::string_view text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, 10);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool blank_date(std::string_view text) {
  if (text == "00.00.0000") return true;
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '.') return false;
  return true;
}

}  // namespace

bool make_parameter_default_value(const Parameter& parameter, module::RuntimeValue& value) {
  value = module::RuntimeValue();
  if (!parameter.has_default) return true;
  const std::string& text = parameter.default_text;
  int64_t whole = 0;
  if (parse_int64(text, whole)) {
    value = module::RuntimeValue::from_integer(whole);
    return true;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    value = module::RuntimeValue::from_text(std::string_view(text).substr(1, text.size() - 2));
    return true;
  }
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    const std::string_view inner = std::string_view(text).substr(1, text.size() - 2);
    value::V7Date date;
    if (!blank_date(inner) && !value::parse_date_text(inner.data(), inner.size(), date, 1950))
      return false;
    value = module::make_date_runtime_value(date);
    return true;
  }
  return false;
}

bool make_constant_value(uint8_t node_kind, const std::string& text, module::RuntimeValue& value) {
  if (node_kind == ir_node::string) {
    value = module::RuntimeValue::from_text(text);
    return true;
  }
  int64_t whole = 0;
  if (parse_int64(text, whole)) {
    value = module::RuntimeValue::from_integer(whole);
    return true;
  }
  value::Decimal number;
  if (!value::parse_decimal(text.data(), text.size(), number)) return false;
  value = module::make_number_runtime_value(number);
  return true;
}

bool prepare_binding_descriptors(Module& module, const ArgumentProofs* argument_proofs,
                                 const std::unordered_set<uint32_t>* rebind) {
  ModuleState state(module);
  state.argument_proofs = argument_proofs;
  index_module_variables(state);
  index_procedures(state);
  prove_module_variables(state);
  if (rebind == nullptr) {
    module.linked_calls.clear();
    module.known_member_plans.clear();
    module.static_roots.clear();
    module.static_enumeration_values.clear();
    module.binding_report = BindingReport();
  }
  for (uint32_t i = 0; i < module.static_enumeration_values.size(); ++i) {
    const StaticEnumerationValue& value = module.static_enumeration_values[i];
    state.enumeration_values.emplace(value.kind_name + '\0' + value.value_name, i);
  }
  bool changed = false;
  for (Procedure& procedure : module.procedures) {
    if (rebind != nullptr && rebind->count(procedure.id) == 0) continue;
    ProcedureState bound(procedure);
    const size_t nodes = procedure.nodes.size();
    bound.recorded.assign(nodes, TypeProof());
    bound.evaluated.assign(nodes, 0);
    bound.consumed.assign(nodes, 0);
    bound.periodic.assign(nodes, 0);
    reset_procedure(procedure);
    build_frame(state, bound);
    bind_identifiers(state, bound);
    bind_enumeration_roots(state, bound);
    prove_procedure(state, bound);
    if (update_return_proof(bound)) changed = true;
    bind_linked_calls(state, bound);
    plan_known_members(state, bound);
    finish_procedure(bound);
  }
  lower_module(module);
  module.binding_layout_version = 19;
  module.linked_shape = make_linked_preparation_shape(module);
  return changed;
}

bool run_binding_pass(Module& module) { return prepare_binding_descriptors(module); }

}  // namespace pelmora77::module_ir
