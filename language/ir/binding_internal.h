// What the steps of one binding pass share: the module's name indexes, the per-procedure frame
// and proof state, and the steps themselves (type proofs, call plans, lowering and weaving), each
// in its own file. Internal to binding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "language/ir/binding.h"

namespace pelmora77::module_ir::binding_detail {

std::string fold(std::string_view name);

// How one procedure uses names: the assignment targets and, per name, the calls by name that
// pass it as a plain identifier (callee id and position; kUnknownCallee for a callee that is
// neither a procedure of the module nor a linked function). Built once per procedure and pass.
inline constexpr uint32_t kUnknownCallee = 0xFFFFFFFFu;
struct NameUses {
  std::unordered_set<std::string> assigned;
  std::unordered_map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> passed;
};

// Module-wide indexes of one pass.
struct ModuleState {
  Module& module;
  const ArgumentProofs* argument_proofs = nullptr;
  std::unordered_map<std::string, uint32_t> variable_index;   // folded name (and array base)
  std::unordered_map<std::string, uint32_t> module_arrays;    // folded base -> element count
  std::unordered_map<std::string, uint32_t> procedure_index;  // folded name -> id
  // Per procedure and parameter: 0 unknown, 1 being decided, 2 keeps it, 3 may change it.
  std::vector<std::vector<uint8_t>> modifies_parameter;
  std::vector<std::unique_ptr<NameUses>> name_uses;  // per procedure, built on first need
  uint32_t modification_depth = 0;
  std::vector<TypeProof> variable_proofs;
  // kind name NUL value name -> static enumeration value index (entries all share one note).
  std::unordered_map<std::string, uint32_t> enumeration_values;

  explicit ModuleState(Module& bound) : module(bound) {}
  const Procedure* find_procedure(const std::string& folded_name) const;
  bool is_procedure(const std::string& folded_name) const {
    return procedure_index.count(folded_name) != 0;
  }
};

// One procedure being bound.
struct ProcedureState {
  Procedure& procedure;
  std::unordered_set<std::string> implicit_locals;  // folded
  std::vector<TypeProof> recorded;                  // per node: the join of its evaluations
  std::vector<uint8_t> evaluated;
  std::vector<uint8_t> consumed;  // middle nodes of root.Kind.Value
  std::vector<uint8_t> periodic;  // member reads that are receivers of a periodic Получить

  explicit ProcedureState(Procedure& bound) : procedure(bound) {}
};

// Proof state of the dataflow: per frame slot and per module variable.
struct ProofState {
  std::vector<TypeProof> slots;
  std::vector<TypeProof> variables;
  bool operator==(const ProofState& other) const {
    return slots == other.slots && variables == other.variables;
  }
};

// Type proofs (type_proofs.cpp).
void prove_module_variables(ModuleState& state);
void prove_procedure(ModuleState& state, ProcedureState& procedure);
// True when the return proof changed.
bool update_return_proof(ProcedureState& procedure);
bool procedure_modifies_parameter(ModuleState& state, uint32_t procedure, uint32_t parameter);

// Call plans (call_plans.cpp).
void bind_linked_calls(ModuleState& state, ProcedureState& procedure);
void plan_known_members(ModuleState& state, ProcedureState& procedure);
bool is_static_system_root_name(const std::string& folded_name);

// Compact code, bound program and its checks (bound_program.cpp), over every procedure.
void lower_module(Module& module);

}  // namespace pelmora77::module_ir::binding_detail
