// What the machine needs of a bound module besides its procedures, built once by binding: where
// each procedure's records and call sites start in the module's flat numbering, the linked-call
// entries in the form the runtime context links them, and the procedure index of a module
// program, whose callable flag says that neither the procedure nor anything it calls by name,
// directly or not, lacks a bound program.
//
// Promises: a shape is immutable once made and shared by every bank of its module; building it
// and the index never fails other than by running out of memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "language/ir/module.h"

namespace pelmora77::module_ir {

struct ProcedureIndexEntry {
  uint32_t id = 0;
  bool runnable = false;  // callable: it and everything it calls by name have a bound program
};

using ProcedureIndex = std::unordered_map<std::string, ProcedureIndexEntry>;

struct LinkedPreparationShape {
  // Procedure id -> its first bound-program record in the module's flat numbering.
  std::unordered_map<uint32_t, uint32_t> statement_offsets;
  // Procedure id -> its first call site in the concatenation of all procedures' call sites.
  std::unordered_map<uint32_t, uint32_t> expression_offsets;
  uint32_t expression_count = 0;
  // One per linked-call entry, in table order (a node's linked_call slot indexes it).
  std::vector<module::RegisteredCallDescriptor> registered_descriptors;
  // Folded procedure name -> entry, copied into every program that installs the module.
  ProcedureIndex procedure_index;
};

std::shared_ptr<const LinkedPreparationShape> make_linked_preparation_shape(const Module& module);

// The registered-call form of one linked-call entry.
module::RegisteredCallDescriptor registered_descriptor(const LinkedCall& entry);

// Folded procedure name -> entry; the first procedure of a name keeps it.
ProcedureIndex& build_procedure_index(ProcedureIndex& index, const Module& module);

}  // namespace pelmora77::module_ir
