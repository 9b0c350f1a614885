// The last step of binding: each procedure's expression trees become compact code (post-order,
// with explicit jumps for and, or and the conditional choice), the code and the statements are
// woven into one bound program ending in an end record, and the bound program is checked the way
// the machine will walk it (operand depths along every path, handlers, jump targets) before the
// procedure keeps `lowered`. The procedures' ranges in the module's flat numbering follow.
#include <algorithm>
#include <unordered_map>

#include "language/ir/binding_internal.h"
#include "language/ir/ir_format.h"

namespace pelmora77::module_ir {

namespace {

using namespace binding_detail;

using ArrayCounts = std::unordered_map<std::string, uint32_t>;

// base -> element count for every name "base[0]" followed by base[1], base[2], ...
ArrayCounts array_counts(const std::vector<std::string>& folded_names) {
  ArrayCounts arrays;
  for (size_t i = 0; i < folded_names.size(); ++i) {
    const std::string& name = folded_names[i];
    if (name.size() < 4 || name.compare(name.size() - 3, 3, "[0]") != 0) continue;
    const std::string base = name.substr(0, name.size() - 3);
    uint32_t count = 1;
    while (i + count < folded_names.size() &&
           folded_names[i + count] == base + "[" + std::to_string(count) + "]")
      ++count;
    arrays.emplace(base, count);
  }
  return arrays;
}

// A crafted image may share one node under many parents, so that lowering every root copies
// subtrees without end; beyond this many instructions per node the procedure is not lowered.
constexpr size_t kCodePerNode = 8;
constexpr size_t kCodeAllowance = 4096;

class Lowering {
 public:
  Lowering(const Module& module, Procedure& procedure, const ArrayCounts& module_arrays,
           const std::unordered_map<std::string, uint32_t>& procedures)
      : module_(module),
        procedure_(procedure),
        nodes_(procedure.nodes),
        module_arrays_(module_arrays),
        procedures_(procedures),
        local_arrays_(array_counts(procedure.frame_slot_names)),
        code_limit_(procedure.nodes.size() * kCodePerNode + kCodeAllowance) {}

  // Every node, roots first, so that each tree is lowered once from its root; a node that is an
  // operand of several roots is lowered again for each of them.
  bool run() {
    procedure_.constants.clear();
    procedure_.call_sites.clear();
    procedure_.compact_code.clear();
    procedure_.node_code_ranges.assign(nodes_.size(), {0, 0});
    lowered_.assign(nodes_.size(), 0);
    for (size_t i = nodes_.size(); i-- > 0;) {
      if (lowered_[i]) continue;
      if (!lower(static_cast<uint32_t>(i))) return false;
    }
    return true;
  }

 private:
  std::vector<CompactInstruction>& code() { return procedure_.compact_code; }

  bool emit(uint8_t op, uint32_t operand, uint32_t arguments, uint32_t node) {
    if (code().size() >= code_limit_) return false;
    CompactInstruction instruction;
    instruction.opcode = op;
    instruction.operand = operand;
    instruction.argument_count = arguments;
    instruction.node = node;
    code().push_back(instruction);
    return true;
  }

  uint32_t here() { return static_cast<uint32_t>(code().size()); }

  // (opcode, element count) of an indexed access on a known array, or nothing.
  bool known_array(const ExpressionNode& node, uint8_t& op, uint32_t& operand, uint32_t& count) {
    if ((node.kind != ir_node::indexed_read && node.kind != ir_node::indexed_write) ||
        node.children.empty())
      return false;
    const ExpressionNode& array = nodes_[node.children[0]];
    if (array.kind != ir_node::identifier) return false;
    const std::string name = fold(array.text);
    const bool read = node.kind == ir_node::indexed_read;
    if (array.binding_kind == binding_kind::local) {
      const auto found = local_arrays_.find(name);
      if (found == local_arrays_.end()) return false;
      op = read ? opcode::local_array_read : opcode::local_array_write;
      operand = array.slot;
      count = found->second;
      return true;
    }
    if (array.binding_kind == binding_kind::module_variable) {
      const auto found = module_arrays_.find(name);
      if (found == module_arrays_.end()) return false;
      op = read ? opcode::module_array_read : opcode::module_array_write;
      operand = array.slot;
      count = found->second;
      return true;
    }
    return false;
  }

  const KnownMemberPlan* plan_of(const ExpressionNode& node) const {
    if (node.binding_kind != binding_kind::known_member ||
        node.slot >= module_.known_member_plans.size())
      return nullptr;
    return &module_.known_member_plans[node.slot];
  }

  bool lower(uint32_t index) {
    lowered_[index] = 1;
    const ExpressionNode& node = nodes_[index];
    const uint32_t start = here();
    if (node.kind == ir_node::logical_and || node.kind == ir_node::logical_or) {
      if (node.children.size() != 2 || !lower(node.children[0])) return false;
      const uint32_t test = here();
      if (!emit(node.kind == ir_node::logical_and ? opcode::and_jump_if_false
                                                  : opcode::or_jump_if_true,
                0, 1, index) ||
          !lower(node.children[1]) || !emit(opcode::to_boolean, 0, 1, index))
        return false;
      code()[test].operand = here();
      procedure_.node_code_ranges[index] = {start, here()};
      return true;
    }
    if (node.kind == ir_node::conditional) {
      if (node.children.size() != 3 || !lower(node.children[0])) return false;
      const uint32_t test = here();
      if (!emit(opcode::conditional_jump_if_false, 0, 1, index) || !lower(node.children[1]))
        return false;
      const uint32_t jump = here();
      if (!emit(opcode::jump, 0, 0, index)) return false;
      code()[test].operand = here();
      if (!lower(node.children[2])) return false;
      code()[jump].operand = here();
      procedure_.node_code_ranges[index] = {start, here()};
      return true;
    }

    uint8_t array_op = 0;
    uint32_t array_operand = 0;
    uint32_t array_count = 0;
    const bool array = known_array(node, array_op, array_operand, array_count);
    const bool member = node.kind == ir_node::member_call || node.kind == ir_node::member_read ||
                        node.kind == ir_node::member_write;
    const bool receiver_by_name =
        member && node.binding_kind == binding_kind::linked_call && !node.children.empty() &&
        nodes_[node.children[0]].kind == ir_node::identifier &&
        nodes_[node.children[0]].binding_kind == binding_kind::context_symbol;
    size_t first = 0;
    size_t last = node.children.size();
    if (array || receiver_by_name ||
        (node.kind == ir_node::member_read &&
         node.binding_kind == binding_kind::static_enumeration_value && !node.children.empty()))
      first = 1;
    const KnownMemberPlan* plan = plan_of(node);
    if (plan != nullptr && (plan->plan_kind == 3 || plan->plan_kind == 6) && last > first) --last;
    for (size_t i = first; i < last; ++i)
      if (!lower(node.children[i])) return false;
    const uint32_t arguments = static_cast<uint32_t>(last - first);

    uint8_t op = 0;
    uint32_t operand = 0;
    uint32_t extra = 0;
    switch (node.kind) {
      case ir_node::number:
      case ir_node::string: {
        module::RuntimeValue value;
        if (!make_constant_value(node.kind, node.text, value)) return false;
        op = node.kind == ir_node::number ? opcode::number_constant : opcode::string_constant;
        operand = static_cast<uint32_t>(procedure_.constants.size());
        procedure_.constants.push_back(std::move(value));
        break;
      }
      case ir_node::identifier:
        operand = node.slot;
        switch (node.binding_kind) {
          case binding_kind::local:
            op = opcode::read_local;
            break;
          case binding_kind::implicit_local:
            op = opcode::read_implicit_local;
            break;
          case binding_kind::module_variable:
            op = opcode::read_module_variable;
            break;
          case binding_kind::static_root:
            op = opcode::read_static_root;
            break;
          default:
            op = opcode::read_context_symbol;
        }
        break;
      case ir_node::call: {
        const auto callee = procedures_.find(fold(node.text));
        if (callee != procedures_.end()) {
          op = opcode::call_procedure;
          operand = callee->second;
        } else if (node.binding_kind == binding_kind::linked_call) {
          op = opcode::call_linked;
          operand = node.slot;
        } else {
          op = opcode::call_unresolved;
        }
        break;
      }
      case ir_node::member_call:
      case ir_node::member_read:
      case ir_node::member_write:
        operand = node.slot;
        if (plan != nullptr)
          op = plan->plan_kind == 5 ? opcode::known_member_periodic : opcode::known_member;
        else if (node.binding_kind == binding_kind::static_enumeration_value)
          op = opcode::static_enumeration_value;
        else if (node.binding_kind == binding_kind::linked_call)
          op = opcode::member_linked;
        else {
          op = opcode::member_generic;
          operand = 0;
        }
        break;
      case ir_node::indexed_read:
      case ir_node::indexed_write:
        op = array ? array_op : opcode::indexed_generic;
        operand = array ? array_operand : 0;
        extra = array ? array_count : 0;
        break;
      case ir_node::undefined:
        op = opcode::undefined;
        break;
      case ir_node::negate:
        op = opcode::negate;
        break;
      case ir_node::logical_not:
        op = opcode::logical_not;
        break;
      case ir_node::remainder:
        op = opcode::remainder;
        break;
      default:
        if (node.kind >= ir_node::add && node.kind <= ir_node::divide) {
          op = static_cast<uint8_t>(opcode::add + (node.kind - ir_node::add));
        } else if (node.kind >= ir_node::equal && node.kind <= ir_node::greater_equal) {
          op = static_cast<uint8_t>(opcode::equal + (node.kind - ir_node::equal));
        } else {
          return false;
        }
    }
    if (!emit(op, operand, arguments, index)) return false;
    code().back().extra = extra;
    if (op == opcode::read_implicit_local || op == opcode::read_context_symbol ||
        op == opcode::read_static_root || op == opcode::static_enumeration_value ||
        (op >= opcode::call_procedure && op <= opcode::indexed_generic)) {
      code().back().call_site = static_cast<int32_t>(procedure_.call_sites.size());
      procedure_.call_sites.push_back(call_site(index, receiver_by_name));
    }
    procedure_.node_code_ranges[index] = {start, here()};
    return true;
  }

  CallSite call_site(uint32_t index, bool receiver_by_name) {
    const ExpressionNode& node = nodes_[index];
    CallSite site;
    site.node_kind = node.kind;
    site.binding = node.binding_kind;
    site.slot = node.slot;
    site.name = node.text;
    site.receiver_by_name = receiver_by_name ? 1 : 0;
    size_t first = 0;
    if (node.kind >= ir_node::member_call && node.kind <= ir_node::indexed_write &&
        !node.children.empty()) {
      const ExpressionNode& receiver = nodes_[node.children[0]];
      site.receiver_node = static_cast<int32_t>(node.children[0]);
      site.receiver_proof_kind = receiver.proof_kind;
      if (receiver.kind == ir_node::identifier) site.receiver_name = receiver.text;
      first = 1;
    }
    for (size_t i = first; i < node.children.size(); ++i) {
      const uint32_t argument_index = node.children[i];
      const ExpressionNode& argument = nodes_[argument_index];
      CallSiteArgument entry;
      if (argument.kind == ir_node::identifier) {
        entry.binding = argument.binding_kind;
        entry.slot = argument.slot;
        entry.name = argument.text;
        entry.is_identifier = 1;
      }
      uint8_t op = 0;
      uint32_t operand = 0;
      uint32_t count = 0;
      if (argument.kind == ir_node::indexed_read && known_array(argument, op, operand, count)) {
        const ExpressionNode& array = nodes_[argument.children[0]];
        entry.binding = array.binding_kind;
        entry.slot = array.slot;
        entry.array_element_node = static_cast<int32_t>(argument_index);
      }
      entry.proof_kind = argument.proof_kind;
      entry.proof_names = argument.proof_names;
      site.arguments.push_back(std::move(entry));
    }
    return site;
  }

  const Module& module_;
  Procedure& procedure_;
  const std::vector<ExpressionNode>& nodes_;
  const ArrayCounts& module_arrays_;
  const std::unordered_map<std::string, uint32_t>& procedures_;
  const ArrayCounts local_arrays_;
  const size_t code_limit_;
  std::vector<uint8_t> lowered_;
};

bool is_jump_opcode(uint8_t op) { return op >= opcode::and_jump_if_false && op <= opcode::jump; }

// Weaves the compact code and the statements into the bound program; false on a range or
// target that does not fit.
bool weave(Procedure& procedure) {
  std::vector<BoundStatement>& program = procedure.bound_program;
  program.clear();
  procedure.bound_program_window = 0;
  const size_t count = procedure.statements.size();
  // Statements of one tree share no code, so a bound program is at most the compact code, one
  // record per statement and the end record; an image whose statements repeat the same large
  // expression is allowed twice that before it is refused.
  const size_t limit = 2 * (procedure.compact_code.size() + count) + kCodeAllowance;
  std::vector<uint32_t> starts(count + 1, 0);
  std::vector<std::pair<size_t, uint32_t>> pending;
  for (size_t m = 0; m < count; ++m) {
    const Statement& statement = procedure.statements[m];
    starts[m] = static_cast<uint32_t>(program.size());
    if (statement.has_expression) {
      if (statement.expression >= procedure.node_code_ranges.size()) return false;
      const auto [start, end] = procedure.node_code_ranges[statement.expression];
      if (start > end || end > procedure.compact_code.size()) return false;
      if (program.size() + (end - start) > limit) return false;
      const uint32_t first = static_cast<uint32_t>(program.size());
      for (uint32_t i = start; i < end; ++i) {
        const CompactInstruction& instruction = procedure.compact_code[i];
        BoundStatement record;
        record.statement_class = statement_class::expression_step;
        record.opcode = instruction.opcode;
        record.operand = instruction.operand;
        record.argument_count = instruction.argument_count;
        record.node = instruction.node;
        record.call_site = instruction.call_site;
        record.extra = instruction.extra;
        record.statement = static_cast<uint32_t>(m);
        if (is_jump_opcode(instruction.opcode)) {
          if (instruction.operand < start || instruction.operand > end) return false;
          record.operand = instruction.operand - start + first;
        }
        program.push_back(std::move(record));
      }
      procedure.bound_program_window = std::max(procedure.bound_program_window, end - start + 1);
    }
    BoundStatement record;
    record.statement_class = static_cast<uint8_t>(statement.kind + 1);
    record.statement = static_cast<uint32_t>(m);
    record.target_binding = statement.target_binding_kind;
    record.target_slot = statement.target_slot;
    record.target_name = statement.text;
    record.levels = statement.levels;
    if (statement.kind >= ir_statement::branch_if_false)
      pending.emplace_back(program.size(), statement.target);
    program.push_back(std::move(record));
  }
  starts[count] = static_cast<uint32_t>(program.size());
  BoundStatement end;
  end.statement = static_cast<uint32_t>(count);
  program.push_back(std::move(end));
  for (const auto& [record, target] : pending) {
    if (target > count) return false;
    program[record].target = starts[target];
  }
  return true;
}

// The walk of check_bound_program: "" when the program may run, else the reason.
std::string bound_program_failure(Procedure& procedure) {
  const std::vector<BoundStatement>& program = procedure.bound_program;
  const size_t size = program.size();
  if (size == 0) return "method-empty";
  // Records the walk never reaches keep depth 0.
  std::vector<int64_t> depth_at(size, -1);
  std::vector<uint32_t> work{0};
  depth_at[0] = 0;
  int64_t deepest = 1;
  auto reason = [](const char* what, size_t record) {
    return std::string(what) + ";record=" + std::to_string(record);
  };
  std::string failure;
  auto enter = [&](uint64_t next, int64_t depth, size_t from) {
    if (next >= size) {
      failure = reason("target-invalid", from);
      return false;
    }
    if (depth_at[next] == -1) {
      depth_at[next] = depth;
      work.push_back(static_cast<uint32_t>(next));
      return true;
    }
    if (depth_at[next] != depth) {
      failure = reason("depth-mismatch", next);
      return false;
    }
    return true;
  };
  while (!work.empty()) {
    const uint32_t i = work.back();
    work.pop_back();
    const BoundStatement& record = program[i];
    int64_t depth = depth_at[i];
    auto pop = [&](int64_t count) {
      if (depth < count) {
        failure = reason("slot-underflow", i);
        return false;
      }
      depth -= count;
      return true;
    };
    bool ok = true;
    switch (record.statement_class) {
      case statement_class::expression_step:
        if (record.opcode > opcode::last) return reason("operation-unsupported", i);
        switch (record.opcode) {
          case opcode::and_jump_if_false:
          case opcode::or_jump_if_true:
            ok = pop(1) && enter(i + 1, depth, i) && enter(record.operand, depth + 1, i);
            break;
          case opcode::conditional_jump_if_false:
            ok = pop(1) && enter(i + 1, depth, i) && enter(record.operand, depth, i);
            break;
          case opcode::jump:
            ok = enter(record.operand, depth, i);
            break;
          case opcode::to_boolean:
            ok = pop(1) && enter(i + 1, depth + 1, i);
            break;
          default:
            ok = pop(record.argument_count) && enter(i + 1, depth + 1, i);
            deepest = std::max(deepest, depth + 1);
        }
        break;
      case statement_class::assign:
      case statement_class::discard:
        ok = pop(1) && enter(i + 1, depth, i);
        break;
      case statement_class::return_value:
        ok = (depth == 0 || pop(1)) && enter(i + 1, depth, i);
        break;
      case statement_class::branch_if_false:
        ok = pop(1) && enter(i + 1, depth, i) && enter(record.target, depth, i);
        break;
      case statement_class::jump:
      case statement_class::leave_try:
      case statement_class::unwind_try_and_jump:
        ok = enter(record.target, depth, i);
        break;
      case statement_class::enter_try:
        ok = enter(i + 1, depth, i) && enter(record.target, 0, i);
        break;
      case statement_class::end:
        if (depth != 0) return reason("exit-slots-invalid", i);
        break;
      default:
        return reason("operation-unsupported", i);
    }
    if (!ok) return failure;
  }
  for (size_t i = 0; i < size; ++i)
    procedure.bound_program[i].depth = depth_at[i] < 0 ? 0 : static_cast<uint32_t>(depth_at[i]);
  procedure.operand_depth = static_cast<uint32_t>(deepest);
  return "";
}

void unlower(Procedure& procedure, std::string reason) {
  procedure.lowered = false;
  procedure.bound_program.clear();
  procedure.bound_program_window = 0;
  procedure.operand_depth = 0;
  procedure.unlowered_reason = std::move(reason);
}

}  // namespace

namespace binding_detail {

void lower_module(Module& module) {
  std::vector<std::string> variables;
  variables.reserve(module.module_variables.size());
  for (const std::string& name : module.module_variables) variables.push_back(fold(name));
  const ArrayCounts module_arrays = array_counts(variables);
  std::unordered_map<std::string, uint32_t> procedures;
  for (const Procedure& procedure : module.procedures)
    procedures.emplace(fold(procedure.name), procedure.id);
  uint32_t total = 0;
  for (Procedure& procedure : module.procedures) {
    procedure.bound_program.clear();
    procedure.bound_program_window = 0;
    procedure.operand_depth = 0;
    if (!Lowering(module, procedure, module_arrays, procedures).run()) {
      procedure.constants.clear();
      procedure.call_sites.clear();
      procedure.compact_code.clear();
      procedure.node_code_ranges.clear();
      if (procedure.lowered) unlower(procedure, "compact-code-invalid");
    } else if (procedure.lowered) {
      if (!weave(procedure)) {
        unlower(procedure, "bound-program-invalid");
      } else {
        check_bound_program(procedure);
      }
    }
    procedure.bound_program_start = total;
    total += static_cast<uint32_t>(procedure.bound_program.size());
    procedure.bound_program_end = total;
  }
}

}  // namespace binding_detail

bool check_bound_program(Procedure& procedure) {
  const std::string rejected = bound_program_failure(procedure);
  if (rejected.empty()) return true;
  unlower(procedure, "bound-program-rejected;reason=" + rejected);
  return false;
}

}  // namespace pelmora77::module_ir
