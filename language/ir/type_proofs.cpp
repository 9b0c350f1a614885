// Type proofs: what kind of object an expression or variable holds, proven from creations with
// a literal type name, a few global names and functions, and members of proven objects; a
// forward dataflow over each procedure's statements to a fixpoint, and return proofs that the
// decoder's repeated passes carry between procedures.
#include <algorithm>

#include "core/text/text.h"
#include "language/ir/binding_internal.h"
#include "language/ir/ir_format.h"
#include "language/source/linked_functions.h"

namespace pelmora77::module_ir {

namespace {

using namespace binding_detail;

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

TypeProof proof_of_kind(uint32_t kind) {
  TypeProof proof;
  proof.kind = kind;
  return proof;
}

// One procedure's dataflow: evaluates node proofs against a state and records their join.
class ProcedureProver {
 public:
  ProcedureProver(ModuleState& state, ProcedureState& bound) : state_(state), bound_(bound) {}

  void run() {
    const Procedure& procedure = bound_.procedure;
    const size_t count = procedure.statements.size();
    if (count == 0) return;
    // One state per statement: a procedure whose states would not fit proves nothing.
    if (uint64_t{count} *
            (uint64_t{procedure.frame_slot_names.size()} + state_.variable_proofs.size() + 1) >
        kMaxStateEntries)
      return;
    ProofState entry;
    entry.slots.assign(procedure.frame_slot_names.size(), TypeProof());
    entry.variables = state_.variable_proofs;
    if (state_.argument_proofs != nullptr) {
      const auto given = state_.argument_proofs->find(procedure.id);
      if (given != state_.argument_proofs->end()) {
        for (size_t i = 0; i < given->second.size() && i < procedure.parameters.size(); ++i) {
          const auto slot = procedure.frame_slot_index.find(fold(procedure.parameters[i].name));
          if (slot == procedure.frame_slot_index.end() || slot->second >= entry.slots.size())
            continue;
          TypeProof proof;
          proof.kind = given->second[i].kind;
          for (const std::string& name : given->second[i].names) proof.names.push_back(fold(name));
          std::sort(proof.names.begin(), proof.names.end());
          proof.names.erase(std::unique(proof.names.begin(), proof.names.end()), proof.names.end());
          entry.slots[slot->second] = std::move(proof);
        }
      }
    }
    std::vector<ProofState> states(count);
    std::vector<uint8_t> visited(count, 0);
    std::vector<uint32_t> work;
    states[0] = std::move(entry);
    visited[0] = 1;
    work.push_back(0);
    while (!work.empty()) {
      const uint32_t index = work.back();
      work.pop_back();
      ProofState current = states[index];
      const Statement& statement = procedure.statements[index];
      if (statement.has_expression && statement.expression < procedure.nodes.size()) {
        TypeProof value = evaluate(statement.expression, current);
        if (statement.kind == ir_statement::assign)
          store(statement.target_binding_kind, statement.target_slot, value, current);
      }
      std::vector<uint32_t> successors;
      switch (statement.kind) {
        case ir_statement::jump:
          successors.push_back(statement.target);
          break;
        case ir_statement::branch_if_false:
          successors.push_back(index + 1);
          successors.push_back(statement.target);
          break;
        case ir_statement::return_value:
          break;
        default:
          successors.push_back(index + 1);
      }
      for (const uint32_t next : successors) {
        if (next >= count) continue;
        if (!visited[next]) {
          visited[next] = 1;
          states[next] = current;
          work.push_back(next);
          continue;
        }
        ProofState merged = states[next];
        for (size_t i = 0; i < merged.slots.size(); ++i)
          merged.slots[i] = merge_proofs(merged.slots[i], current.slots[i]);
        for (size_t i = 0; i < merged.variables.size(); ++i)
          merged.variables[i] = merge_proofs(merged.variables[i], current.variables[i]);
        if (merged == states[next]) continue;
        states[next] = std::move(merged);
        work.push_back(next);
      }
      if (exhausted_) break;
    }
    if (exhausted_) {
      bound_.recorded.assign(bound_.recorded.size(), TypeProof());
      bound_.evaluated.assign(bound_.evaluated.size(), 1);
    }
  }

 private:
  static void store(uint8_t binding, uint32_t slot, const TypeProof& proof, ProofState& state) {
    if ((binding == binding_kind::local || binding == binding_kind::implicit_local) &&
        slot < state.slots.size())
      state.slots[slot] = proof;
    else if (binding == binding_kind::module_variable && slot < state.variables.size())
      state.variables[slot] = proof;
  }

  TypeProof evaluate(uint32_t index, ProofState& current) {
    if (budget_ == 0) {
      exhausted_ = true;
      return TypeProof();
    }
    --budget_;
    const ExpressionNode& node = bound_.procedure.nodes[index];
    std::vector<TypeProof> operands;
    operands.reserve(node.children.size());
    for (const uint32_t child : node.children) operands.push_back(evaluate(child, current));
    TypeProof result = prove(index, operands, current);
    if (!bound_.evaluated[index]) {
      bound_.evaluated[index] = 1;
      bound_.recorded[index] = result;
    } else {
      bound_.recorded[index] = merge_proofs(bound_.recorded[index], result);
    }
    if (node.kind == ir_node::call) invalidate_arguments(node, current);
    return result;
  }

  TypeProof prove(uint32_t index, const std::vector<TypeProof>& operands,
                  const ProofState& current) {
    const ExpressionNode& node = bound_.procedure.nodes[index];
    const std::vector<ExpressionNode>& nodes = bound_.procedure.nodes;
    switch (node.kind) {
      case ir_node::identifier:
        if (node.binding_kind == binding_kind::local ||
            node.binding_kind == binding_kind::implicit_local)
          return node.slot < current.slots.size() ? current.slots[node.slot] : TypeProof();
        if (node.binding_kind == binding_kind::module_variable)
          return node.slot < current.variables.size() ? current.variables[node.slot] : TypeProof();
        if (node.binding_kind == binding_kind::context_symbol) {
          const std::string name = fold(node.text);
          if (name == fold("Документ") || name == fold("Счет")) return TypeProof();
          return type_proof_for_type_name(node.text, false);
        }
        return TypeProof();
      case ir_node::call: {
        const std::string name = fold(node.text);
        if (const Procedure* callee = state_.find_procedure(name)) {
          TypeProof proof = proof_of_kind(callee->return_proof_kind);
          proof.names = callee->return_proof_names;
          return proof;
        }
        if (name == fold("СчетПоКоду")) return proof_of_kind(proof_kind::account_by_code);
        if (name == fold("СоздатьОбъект") && !node.children.empty() &&
            nodes[node.children[0]].kind == ir_node::string)
          return type_proof_for_type_name(nodes[node.children[0]].text, true);
        return TypeProof();
      }
      case ir_node::member_read: {
        if (operands.empty()) return TypeProof();
        const TypeProof& receiver = operands[0];
        const std::string member = fold(node.text);
        if (receiver.kind == proof_kind::document_object && member == fold("Операция"))
          return proof_of_kind(proof_kind::operation);
        if (receiver.kind == proof_kind::operation &&
            (member == fold("Дебет") || member == fold("Кредит")))
          return proof_of_kind(proof_kind::posting);
        return TypeProof();
      }
      default:
        return TypeProof();
    }
  }

  // A call by name may change its by-reference identifier arguments.
  void invalidate_arguments(const ExpressionNode& node, ProofState& current) {
    const std::string name = fold(node.text);
    const auto callee = state_.procedure_index.find(name);
    const bool linked = module::find_linked_owner_kind(node.text) != nullptr;
    for (uint32_t i = 0; i < node.children.size(); ++i) {
      const ExpressionNode& argument = bound_.procedure.nodes[node.children[i]];
      if (argument.kind != ir_node::identifier) continue;
      bool changes = false;
      if (callee != state_.procedure_index.end()) {
        const Procedure& target = state_.module.procedures[callee->second];
        changes = i < target.parameters.size() && !target.parameters[i].by_value &&
                  procedure_modifies_parameter(state_, callee->second, i);
      } else {
        changes = !linked;
      }
      if (!changes) continue;
      store(argument.binding_kind, argument.slot, TypeProof(), current);
    }
  }

  // A crafted image may share one node under many parents (or repeat huge expressions), so that
  // evaluating every statement on every visit never ends; past this many node evaluations the
  // procedure proves nothing at all, which is always safe.
  static constexpr size_t kEvaluationsPerRecord = 256;
  static constexpr size_t kEvaluationAllowance = 1 << 16;
  static constexpr uint64_t kMaxStateEntries = uint64_t{1} << 22;

  ModuleState& state_;
  ProcedureState& bound_;
  size_t budget_ =
      (bound_.procedure.nodes.size() + bound_.procedure.statements.size()) * kEvaluationsPerRecord +
      kEvaluationAllowance;
  bool exhausted_ = false;
};

}  // namespace

namespace binding_detail {

void prove_module_variables(ModuleState& state) {
  struct Record {
    bool assigned = false;
    bool conflict = false;
    TypeProof proof;
  };
  std::vector<Record> records(state.module.module_variables.size());
  for (const Procedure& procedure : state.module.procedures) {
    for (const Statement& statement : procedure.statements) {
      if (statement.kind != ir_statement::assign || !statement.has_expression ||
          statement.expression >= procedure.nodes.size())
        continue;
      const auto variable = state.variable_index.find(fold(statement.text));
      if (variable == state.variable_index.end()) continue;
      const ExpressionNode& value = procedure.nodes[statement.expression];
      TypeProof proof;
      if (value.kind == ir_node::call && fold(value.text) == fold("СоздатьОбъект") &&
          !value.children.empty() && procedure.nodes[value.children[0]].kind == ir_node::string)
        proof = type_proof_for_type_name(procedure.nodes[value.children[0]].text, true);
      Record& record = records[variable->second];
      if (proof.empty() || (record.assigned && proof != record.proof)) record.conflict = true;
      if (!record.assigned && !proof.empty()) {
        record.assigned = true;
        record.proof = proof;
      }
    }
  }
  state.variable_proofs.assign(records.size(), TypeProof());
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].assigned && !records[i].conflict) state.variable_proofs[i] = records[i].proof;
}

void prove_procedure(ModuleState& state, ProcedureState& procedure) {
  ProcedureProver(state, procedure).run();
}

bool update_return_proof(ProcedureState& bound) {
  Procedure& procedure = bound.procedure;
  bool any = false;
  TypeProof result;
  for (const Statement& statement : procedure.statements) {
    if (statement.kind != ir_statement::return_value) continue;
    TypeProof contribution;
    if (statement.has_expression && statement.expression < bound.recorded.size())
      contribution = bound.recorded[statement.expression];
    result = any ? merge_proofs(result, contribution) : contribution;
    any = true;
  }
  if (!any || result.created == 1) result = TypeProof();
  if (result.kind == procedure.return_proof_kind && result.names == procedure.return_proof_names)
    return false;
  procedure.return_proof_kind = result.kind;
  procedure.return_proof_names = result.names;
  return true;
}

const NameUses& name_uses(ModuleState& state, uint32_t procedure_id) {
  std::unique_ptr<NameUses>& uses = state.name_uses[procedure_id];
  if (uses) return *uses;
  uses = std::make_unique<NameUses>();
  const Procedure& procedure = state.module.procedures[procedure_id];
  for (const Statement& statement : procedure.statements)
    if (statement.kind == ir_statement::assign) uses->assigned.insert(fold(statement.text));
  for (const ExpressionNode& node : procedure.nodes) {
    if (node.kind != ir_node::call) continue;
    const auto callee = state.procedure_index.find(fold(node.text));
    uint32_t target = kUnknownCallee;
    if (callee != state.procedure_index.end())
      target = callee->second;
    else if (module::find_linked_owner_kind(node.text) != nullptr)
      continue;  // a linked function changes none of its arguments
    for (uint32_t k = 0; k < node.children.size(); ++k) {
      const ExpressionNode& argument = procedure.nodes[node.children[k]];
      if (argument.kind == ir_node::identifier)
        uses->passed[fold(argument.text)].emplace_back(target, k);
    }
  }
  return *uses;
}

// Deeper chains of procedures handing a parameter on are taken to change it.
constexpr uint32_t kMaxModificationDepth = 256;

bool procedure_modifies_parameter(ModuleState& state, uint32_t procedure_id, uint32_t parameter) {
  if (procedure_id >= state.modifies_parameter.size() ||
      parameter >= state.modifies_parameter[procedure_id].size())
    return true;
  uint8_t& known = state.modifies_parameter[procedure_id][parameter];
  if (known == 1 || known == 3) return true;
  if (known == 2) return false;
  if (state.modification_depth >= kMaxModificationDepth) return true;
  known = 1;
  ++state.modification_depth;
  const std::string name = fold(state.module.procedures[procedure_id].parameters[parameter].name);
  const NameUses& uses = name_uses(state, procedure_id);
  bool modifies = uses.assigned.count(name) != 0;
  const auto passed = uses.passed.find(name);
  if (!modifies && passed != uses.passed.end()) {
    for (const auto& [callee, k] : passed->second) {
      if (callee == kUnknownCallee || callee >= state.module.procedures.size()) {
        modifies = true;
        break;
      }
      const Procedure& target = state.module.procedures[callee];
      if (k < target.parameters.size() && !target.parameters[k].by_value &&
          procedure_modifies_parameter(state, callee, k)) {
        modifies = true;
        break;
      }
    }
  }
  --state.modification_depth;
  state.modifies_parameter[procedure_id][parameter] = modifies ? 3 : 2;
  return modifies;
}

}  // namespace binding_detail

TypeProof type_proof_for_type_name(std::string_view name, bool created) {
  using binding_detail::fold;
  const std::string folded = fold(name);
  TypeProof proof;
  auto any_of = [&](std::initializer_list<const char*> names) {
    for (const char* candidate : names)
      if (folded == fold(candidate)) return true;
    return false;
  };
  if (any_of({"Операция"}) && !created) proof = proof_of_kind(proof_kind::operation);
  if (any_of({"Проводка"})) proof = proof_of_kind(proof_kind::posting);
  if (any_of({"ТаблицаЗначений", "ValueTable"})) proof = proof_of_kind(proof_kind::value_table);
  if (any_of({"СписокЗначений", "ValueList"})) proof = proof_of_kind(proof_kind::value_list);
  if (any_of({"БухгалтерскиеИтоги"})) proof = proof_of_kind(proof_kind::accounting_totals);
  if (any_of({"Запрос"})) proof = proof_of_kind(proof_kind::query);
  for (const auto& [prefix, kind] :
       {std::pair<const char*, uint32_t>{"Документ", proof_kind::document},
        {"Справочник", proof_kind::catalog}}) {
    const std::string folded_prefix = fold(prefix);
    if (!starts_with(folded, folded_prefix)) continue;
    proof = proof_of_kind(kind);
    proof.created = created ? 1 : 0;
    if (folded.size() > folded_prefix.size() + 1 && folded[folded_prefix.size()] == '.')
      proof.names.push_back(folded.substr(folded_prefix.size() + 1));
  }
  if (any_of({"Счет"})) proof = proof_of_kind(proof_kind::account);
  return proof;
}

TypeProof merge_proofs(const TypeProof& a, const TypeProof& b) {
  if (a.kind == 0 || b.kind == 0 || a.kind != b.kind || a.created != b.created) return TypeProof();
  TypeProof merged;
  merged.kind = a.kind;
  merged.created = a.created;
  std::set_union(a.names.begin(), a.names.end(), b.names.begin(), b.names.end(),
                 std::back_inserter(merged.names));
  return merged;
}

}  // namespace pelmora77::module_ir
