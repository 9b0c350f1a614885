// The records binding adds to a decoded module: binding kinds and type proofs of expression
// nodes, the module's linked-call and known-member plan tables, and per procedure the compact
// code, its call sites and the bound program that the IR machine runs record by record.
//
// Promises: plain value records with the defaults the machine relies on (a known-member plan
// starts at version 1, plan kind 1, access code 4; a bound statement at class 9, opcode 2, call
// site -1; a proof empty). Indexes held in them are positions in the owning module's or
// procedure's lists; an index at or past the end of its list means "not bound". How each record
// is read by the machine and the runtime context is written down in README.md beside this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::module_ir {

// What an identifier, a call or a member access is bound to; the slot's meaning follows it.
namespace binding_kind {
inline constexpr uint8_t unbound = 0;
inline constexpr uint8_t local = 1;            // frame slot
inline constexpr uint8_t module_variable = 2;  // module variable index
inline constexpr uint8_t context_symbol = 3;   // read through the runtime context; slot 0
inline constexpr uint8_t implicit_local = 4;   // frame slot; reads go to the context until set
inline constexpr uint8_t linked_call = 5;      // linked-call index
inline constexpr uint8_t static_root = 6;      // static root index
inline constexpr uint8_t static_enumeration_value = 7;  // static enumeration value index
inline constexpr uint8_t known_member = 8;              // known-member plan index
}  // namespace binding_kind

// What binding proved an expression or variable holds.
namespace proof_kind {
inline constexpr uint32_t none = 0;
inline constexpr uint32_t operation = 2;
inline constexpr uint32_t posting = 3;
inline constexpr uint32_t value_table = 4;
inline constexpr uint32_t accounting_totals = 5;
inline constexpr uint32_t document = 6;
inline constexpr uint32_t account = 7;
inline constexpr uint32_t catalog = 8;
inline constexpr uint32_t account_by_code = 9;
inline constexpr uint32_t object_member = 10;
inline constexpr uint32_t document_object = 11;
inline constexpr uint32_t value_list = 12;
inline constexpr uint32_t query = 13;
}  // namespace proof_kind

struct TypeProof {
  uint32_t kind = proof_kind::none;
  std::vector<std::string> names;  // folded, sorted, unique
  uint8_t created = 0;             // from СоздатьОбъект with a literal type name

  bool empty() const { return kind == proof_kind::none; }
  bool operator==(const TypeProof& other) const {
    return kind == other.kind && names == other.names && created == other.created;
  }
  bool operator!=(const TypeProof& other) const { return !(*this == other); }
};

// One entry of the module's linked-call table: a linked global function (class 1) or a linked
// member of a proven object kind (class 2). Nodes bound linked_call hold its index.
struct LinkedCall {
  uint32_t version = 1;
  uint32_t owner_kind = 0;  // 1 for a global function, else the member's owner (proof) kind
  uint32_t member_id = 0;
  uint8_t entry_class = 0;  // 1 global function, 2 registered member
  std::string owner_name;
  std::string member_name;
  uint8_t property_write = 0;
  uint8_t receiver_guard = 0;  // the receiver's kind was not proven: test it when called

  // Same target: everything but the names.
  bool same_entry(const LinkedCall& other) const {
    return version == other.version && owner_kind == other.owner_kind &&
           member_id == other.member_id && entry_class == other.entry_class &&
           property_write == other.property_write && receiver_guard == other.receiver_guard;
  }
};

// One entry of the module's known-member plan table, handed to the runtime context's
// resolve_known_member when the node runs. Nodes bound known_member hold its index.
struct KnownMemberPlan {
  uint32_t version = 1;
  uint32_t index = 0;
  uint8_t plan_kind = 1;  // 1..6
  uint32_t receiver_binding = 0;
  uint32_t receiver_slot = 0;
  uint32_t receiver_proof_kind = 0;
  std::vector<std::string> receiver_proof_names;
  uint8_t access_code = 4;  // 1, 2 or 3 once planned
  uint32_t plan_id = 0;     // index + 1
  std::string owner_name;
  std::string member_name;
  uint32_t min_arguments = 0;
  uint32_t max_arguments = 0;
  uint8_t literal_argument = 0;
  uint8_t periodic_read = 0;
  uint32_t reserved_a = 0;
  uint32_t reserved_b = 0;
  uint32_t node = 0;
};

// Compact opcodes: the class-0 operations of the bound program.
namespace opcode {
inline constexpr uint8_t number_constant = 0;
inline constexpr uint8_t string_constant = 1;
inline constexpr uint8_t undefined = 2;
inline constexpr uint8_t read_local = 3;
inline constexpr uint8_t read_implicit_local = 4;
inline constexpr uint8_t read_module_variable = 5;
inline constexpr uint8_t read_context_symbol = 6;
inline constexpr uint8_t read_static_root = 7;
inline constexpr uint8_t static_enumeration_value = 8;
inline constexpr uint8_t negate = 9;
inline constexpr uint8_t logical_not = 10;
inline constexpr uint8_t add = 11;    // 11..14 add, subtract, multiply, divide
inline constexpr uint8_t equal = 15;  // 15..20 the comparisons in node-kind order
inline constexpr uint8_t and_jump_if_false = 21;
inline constexpr uint8_t or_jump_if_true = 22;
inline constexpr uint8_t conditional_jump_if_false = 23;
inline constexpr uint8_t jump = 24;
inline constexpr uint8_t to_boolean = 25;
inline constexpr uint8_t call_procedure = 26;
inline constexpr uint8_t call_unresolved = 27;
inline constexpr uint8_t call_linked = 28;
inline constexpr uint8_t member_generic = 29;
inline constexpr uint8_t member_linked = 30;
inline constexpr uint8_t indexed_generic = 31;
inline constexpr uint8_t local_array_read = 32;
inline constexpr uint8_t local_array_write = 33;
inline constexpr uint8_t module_array_read = 34;
inline constexpr uint8_t module_array_write = 35;
inline constexpr uint8_t known_member = 36;
inline constexpr uint8_t known_member_periodic = 37;
inline constexpr uint8_t remainder = 38;
inline constexpr uint8_t last = 38;
}  // namespace opcode

struct CompactInstruction {
  uint8_t opcode = 0;
  uint32_t operand = 0;  // constant, slot, procedure id, jump target or plan index
  uint32_t argument_count = 0;
  uint32_t node = 0;
  int32_t call_site = -1;
  uint32_t extra = 0;  // element count of a known array (opcodes 32 to 35)
};

struct CallSiteArgument {
  uint32_t binding = 0;
  uint32_t slot = 0;
  std::string name;
  uint8_t is_identifier = 0;
  int32_t array_element_node = -1;  // set for an element of a known local or module array
  uint32_t proof_kind = 0;
  std::vector<std::string> proof_names;
};

struct CallSite {
  uint8_t node_kind = 0;
  uint32_t binding = 0;
  uint32_t slot = 0;
  std::string name;
  std::string receiver_name;
  int32_t receiver_node = -1;
  uint32_t receiver_proof_kind = 0;
  uint8_t receiver_by_name = 0;  // a linked member whose context-symbol receiver is not evaluated
  std::vector<CallSiteArgument> arguments;
};

namespace statement_class {
inline constexpr uint8_t expression_step = 0;
inline constexpr uint8_t assign = 1;  // 1..8: statement kind + 1
inline constexpr uint8_t discard = 2;
inline constexpr uint8_t return_value = 3;
inline constexpr uint8_t branch_if_false = 4;
inline constexpr uint8_t jump = 5;
inline constexpr uint8_t enter_try = 6;
inline constexpr uint8_t leave_try = 7;
inline constexpr uint8_t unwind_try_and_jump = 8;
inline constexpr uint8_t end = 9;
}  // namespace statement_class

struct BoundStatement {
  uint8_t statement_class = statement_class::end;
  uint8_t opcode = opcode::undefined;
  uint32_t operand = 0;
  uint32_t argument_count = 0;
  uint32_t node = 0;
  int32_t call_site = -1;
  uint32_t extra = 0;
  uint32_t target = 0;  // relative to the procedure's first record
  uint32_t levels = 0;
  uint32_t statement = 0;
  uint32_t target_binding = 0;
  uint32_t target_slot = 0;
  std::string target_name;
  // Operand slots in use before the record runs, set by the bind-time check; a class-0 record's
  // operands are the slots [depth - argument_count, depth) and its result goes to the first.
  uint32_t depth = 0;
};

}  // namespace pelmora77::module_ir
