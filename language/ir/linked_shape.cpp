// The linked preparation shape and the procedure index of a bound module.
#include "language/ir/linked_shape.h"

#include "core/text/text.h"
#include "language/ir/ir_format.h"

namespace pelmora77::module_ir {

module::RegisteredCallDescriptor registered_descriptor(const LinkedCall& entry) {
  module::RegisteredCallDescriptor descriptor;
  descriptor.first_mode = static_cast<int32_t>(entry.version);
  descriptor.second_mode = entry.entry_class == 2 ? 2 : 1;
  descriptor.owner_kind = entry.owner_kind;
  descriptor.member_id = entry.member_id;
  descriptor.russian_name = entry.member_name;
  descriptor.english_name = entry.member_name;
  descriptor.context = entry.owner_name;
  descriptor.write = entry.property_write;
  descriptor.guarded = entry.receiver_guard;
  return descriptor;
}

std::shared_ptr<const LinkedPreparationShape> make_linked_preparation_shape(const Module& module) {
  auto shape = std::make_shared<LinkedPreparationShape>();
  for (const Procedure& procedure : module.procedures) {
    shape->statement_offsets.emplace(procedure.id, procedure.bound_program_start);
    shape->expression_offsets.emplace(procedure.id, shape->expression_count);
    shape->expression_count += static_cast<uint32_t>(procedure.call_sites.size());
  }
  shape->registered_descriptors.reserve(module.linked_calls.size());
  for (const LinkedCall& entry : module.linked_calls)
    shape->registered_descriptors.push_back(registered_descriptor(entry));
  build_procedure_index(shape->procedure_index, module);
  return shape;
}

ProcedureIndex& build_procedure_index(ProcedureIndex& index, const Module& module) {
  const size_t count = module.procedures.size();
  std::unordered_map<std::string, size_t> positions;
  std::vector<std::string> keys(count);
  for (size_t p = 0; p < count; ++p) {
    keys[p] = text::utf8_copy_or_empty(module.procedures[p].name);
    positions.emplace(keys[p], p);
  }
  std::vector<std::vector<size_t>> callers(count);
  std::vector<uint8_t> unsupported(count, 0);
  std::vector<size_t> work;
  for (size_t c = 0; c < count; ++c) {
    const Procedure& procedure = module.procedures[c];
    if (!procedure.lowered || procedure.bound_program.empty()) {
      unsupported[c] = 1;
      work.push_back(c);
    }
    for (const ExpressionNode& node : procedure.nodes) {
      if (node.kind != ir_node::call) continue;
      const auto callee = positions.find(text::utf8_copy_or_empty(node.text));
      if (callee != positions.end()) callers[callee->second].push_back(c);
    }
  }
  for (size_t w = 0; w < work.size(); ++w) {
    for (const size_t caller : callers[work[w]]) {
      if (unsupported[caller]) continue;
      unsupported[caller] = 1;
      work.push_back(caller);
    }
  }
  index.clear();
  for (size_t p = 0; p < count; ++p) {
    if (positions.at(keys[p]) != p) continue;
    index.emplace(keys[p], ProcedureIndexEntry{module.procedures[p].id, unsupported[p] == 0});
  }
  return index;
}

}  // namespace pelmora77::module_ir
