// The decoded binary IR of one module: its header facts, module variable names and procedures
// with their expression nodes and statements, plus the link fields that binding fills later.
//
// Promises: a Module is filled once by decode_module (which runs binding) and then shared
// read-only (a shared pointer to a constant Module); every index held by a node or statement
// stays valid while it lives. The link fields are filled by binding (binding.h); a module bound
// completely has binding_layout_version 19.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_value.h"
#include "language/ir/bound_records.h"

namespace pelmora77::module_ir {

struct SourceSpan {
  uint64_t start = 0;
  uint64_t end = 0;
  uint32_t line = 0;
  uint32_t column = 0;
  uint32_t end_line = 0;
  uint32_t end_column = 0;
};

struct Parameter {
  std::string name;
  bool by_value = false;
  bool second_attribute = false;
  bool has_default = false;
  std::string default_text;
};

struct ExpressionNode {
  uint8_t kind = 0;
  std::string text;
  std::vector<uint32_t> children;
  // Link fields, filled by binding.
  uint8_t binding_kind = 0;
  uint8_t binding_attributes[3] = {0, 0, 0};
  uint32_t slot = 0;
  uint32_t proof_kind = 0;
  std::vector<std::string> proof_names;
};

struct Statement {
  uint8_t kind = 0;
  std::string text;
  uint32_t expression = 0;
  bool has_expression = false;
  uint32_t target = 0;
  uint32_t levels = 0;
  // Link fields, filled by binding.
  uint8_t target_binding_kind = 0;
  uint8_t target_binding_attributes[3] = {0, 0, 0};
  uint32_t target_slot = 0;
  SourceSpan span;  // all zero when the image gives none
};

struct LinkedPreparationShape;

struct Procedure {
  uint32_t id = 0;
  uint32_t bound_program_start = 0;
  uint32_t bound_program_end = 0;
  std::string name;
  bool is_function = false;
  bool exported = false;
  bool forward = false;
  SourceSpan declaration_span;
  bool has_body_span = false;
  SourceSpan body_span;
  std::vector<Parameter> parameters;
  std::vector<std::string> locals;
  bool lowered = false;
  std::vector<ExpressionNode> nodes;
  std::vector<Statement> statements;
  // Link fields, filled by binding.
  std::vector<std::string> frame_slot_names;
  std::unordered_map<std::string, uint32_t> frame_slot_index;
  std::vector<module::RuntimeValue> parameter_defaults;
  std::vector<uint8_t> implicit_local_flags;
  std::vector<module::RuntimeValue> constants;
  std::vector<CallSite> call_sites;
  std::vector<CompactInstruction> compact_code;
  std::vector<std::pair<uint32_t, uint32_t>> node_code_ranges;
  std::vector<BoundStatement> bound_program;
  uint32_t bound_program_window = 0;
  uint32_t return_proof_kind = 0;
  std::vector<std::string> return_proof_names;
  // The deepest operand stack the bound program needs (at least 1 once checked), and why a
  // procedure lost `lowered` while it was bound (empty when it kept it or never had it).
  uint32_t operand_depth = 0;
  std::string unlowered_reason;
};

struct StaticRoot {
  uint32_t kind = 1;
  std::string name;
  std::string note;
};

struct StaticEnumerationValue {
  uint32_t kind = 1;
  std::string kind_name;
  std::string value_name;
  std::string note;
};

struct BindingReport {
  uint32_t static_bindings = 0;
  uint32_t static_members = 0;
  uint32_t late_bound = 0;
  uint32_t late_bound_roots = 0;
  uint32_t unimplemented = 0;
  uint32_t receiver_guards = 0;
  std::vector<std::string> bound_notes;
  std::vector<std::string> guard_notes;
  std::vector<std::string> late_bound_notes;
  std::vector<std::string> unimplemented_notes;
};

struct Module {
  bool ready = false;
  uint32_t version = 0;
  std::string source_digest;  // 64 lower-case hex digits
  uint64_t source_length = 0;
  std::string producer_identity;
  std::string producer_detail;
  std::vector<std::string> module_variables;
  std::vector<Procedure> procedures;
  // Link fields, filled by binding.
  std::vector<LinkedCall> linked_calls;
  std::vector<KnownMemberPlan> known_member_plans;
  std::vector<StaticRoot> static_roots;
  std::vector<StaticEnumerationValue> static_enumeration_values;
  BindingReport binding_report;
  uint32_t binding_layout_version = 0;
  std::vector<const Procedure*> procedures_by_id;
  // Where each procedure starts in the module's flat numbering and the registered-call
  // descriptors of linked_calls, built once by the last binding pass.
  std::shared_ptr<const LinkedPreparationShape> linked_shape;
};

using SharedModule = std::shared_ptr<const Module>;

// The procedure at position id whose own id equals it; null otherwise.
const Procedure* find_procedure_by_id(const Module& module, uint32_t id);

}  // namespace pelmora77::module_ir

namespace pelmora77::module {

// The first procedure whose name equals the query after case folding (a query that folds to
// the empty text matches the first name that does too); null when none does.
const module_ir::Procedure* find_procedure_entry(const module_ir::Module& module,
                                                 std::string_view name);

}  // namespace pelmora77::module
