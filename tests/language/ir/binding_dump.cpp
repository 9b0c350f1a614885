// Writes a bound module as text, one record a line (see binding_dump.h).
#include "tests/language/ir/binding_dump.h"

#include <sstream>

#include "core/value/runtime/runtime_value_debug.h"
#include "language/ir/linked_shape.h"

namespace pelmora77::module_ir::test {

namespace {

const char* binding_name(uint32_t kind) {
  static const char* names[] = {"unbound",        "local",       "module-variable",
                                "context-symbol", "implicit",    "linked",
                                "static-root",    "static-enum", "known-member"};
  return kind < 9 ? names[kind] : "?";
}

std::string names_of(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
  return out + "]";
}

std::string proof(uint32_t kind, const std::vector<std::string>& names) {
  if (kind == 0 && names.empty()) return "-";
  return std::to_string(kind) + names_of(names);
}

// The kind and the scalar of a value; the value kind when it is not the kind's own.
std::string value_text(const module::RuntimeValue& value) {
  switch (value.kind()) {
    case module::runtime_kind::integer:
      return "integer " + std::to_string(value.integer());
    case module::runtime_kind::text:
      return (value.value_kind() == 3
                  ? "text \""
                  : "value-kind " + std::to_string(value.value_kind()) + " \"") +
             std::string(value.text()) + "\"";
    default:
      return describe_runtime_value(value);
  }
}

void notes(std::ostringstream& out, const char* title, const std::vector<std::string>& list) {
  for (const std::string& note : list) out << "  " << title << ": " << note << "\n";
}

}  // namespace

std::string dump_bound_module(const Module& module) {
  std::ostringstream out;
  out << "module ready=" << module.ready << " layout=" << module.binding_layout_version
      << " variables=" << names_of(module.module_variables) << "\n";
  for (size_t i = 0; i < module.linked_calls.size(); ++i) {
    const LinkedCall& entry = module.linked_calls[i];
    out << "linked #" << i << " class=" << int(entry.entry_class) << " owner=" << entry.owner_kind
        << ":" << entry.owner_name << " member=" << entry.member_id << ":" << entry.member_name
        << " write=" << int(entry.property_write) << " guard=" << int(entry.receiver_guard) << "\n";
  }
  for (const KnownMemberPlan& plan : module.known_member_plans) {
    out << "plan #" << plan.index << " id=" << plan.plan_id << " kind=" << int(plan.plan_kind)
        << " access=" << int(plan.access_code)
        << " receiver=" << binding_name(plan.receiver_binding) << "/" << plan.receiver_slot
        << " proof=" << proof(plan.receiver_proof_kind, plan.receiver_proof_names)
        << " owner=" << plan.owner_name << " member=" << plan.member_name
        << " args=" << plan.min_arguments << ".." << plan.max_arguments
        << " literal=" << int(plan.literal_argument) << " periodic=" << int(plan.periodic_read)
        << " node=" << plan.node << "\n";
  }
  for (size_t i = 0; i < module.static_roots.size(); ++i)
    out << "root #" << i << " " << module.static_roots[i].name << "\n";
  for (size_t i = 0; i < module.static_enumeration_values.size(); ++i) {
    const StaticEnumerationValue& value = module.static_enumeration_values[i];
    out << "enum #" << i << " " << value.kind_name << "." << value.value_name << "\n";
  }
  const BindingReport& report = module.binding_report;
  out << "report static=" << report.static_bindings << " members=" << report.static_members
      << " late=" << report.late_bound << " late-roots=" << report.late_bound_roots
      << " unimplemented=" << report.unimplemented << " guards=" << report.receiver_guards << "\n";
  notes(out, "bound", report.bound_notes);
  notes(out, "guard", report.guard_notes);
  notes(out, "late", report.late_bound_notes);
  notes(out, "unimplemented", report.unimplemented_notes);
  if (module.linked_shape) {
    out << "shape expressions=" << module.linked_shape->expression_count
        << " descriptors=" << module.linked_shape->registered_descriptors.size() << "\n";
  }
  for (const Procedure& procedure : module.procedures) {
    out << "procedure #" << procedure.id << " " << procedure.name
        << " lowered=" << procedure.lowered << " records=[" << procedure.bound_program_start << ","
        << procedure.bound_program_end << ") window=" << procedure.bound_program_window
        << " depth=" << procedure.operand_depth
        << " returns=" << proof(procedure.return_proof_kind, procedure.return_proof_names);
    if (!procedure.unlowered_reason.empty()) out << " unlowered=" << procedure.unlowered_reason;
    out << "\n  slots:";
    for (size_t s = 0; s < procedure.frame_slot_names.size(); ++s) {
      out << " " << procedure.frame_slot_names[s];
      if (s < procedure.implicit_local_flags.size() && procedure.implicit_local_flags[s])
        out << "(implicit)";
    }
    out << "\n";
    for (size_t p = 0; p < procedure.parameter_defaults.size(); ++p) {
      if (procedure.parameters[p].has_default)
        out << "  default " << procedure.parameters[p].name << " = "
            << value_text(procedure.parameter_defaults[p]) << "\n";
    }
    for (size_t n = 0; n < procedure.nodes.size(); ++n) {
      const ExpressionNode& node = procedure.nodes[n];
      out << "  n" << n << " kind=" << int(node.kind) << " \"" << node.text << "\" "
          << binding_name(node.binding_kind) << "/" << node.slot
          << " proof=" << proof(node.proof_kind, node.proof_names);
      if (n < procedure.node_code_ranges.size())
        out << " code=[" << procedure.node_code_ranges[n].first << ","
            << procedure.node_code_ranges[n].second << ")";
      out << "\n";
    }
    for (size_t s = 0; s < procedure.statements.size(); ++s) {
      const Statement& statement = procedure.statements[s];
      if (statement.kind != 0) continue;
      out << "  s" << s << " target " << statement.text << " "
          << binding_name(statement.target_binding_kind) << "/" << statement.target_slot << "\n";
    }
    for (size_t c = 0; c < procedure.constants.size(); ++c)
      out << "  const #" << c << " " << value_text(procedure.constants[c]) << "\n";
    for (size_t c = 0; c < procedure.call_sites.size(); ++c) {
      const CallSite& site = procedure.call_sites[c];
      out << "  site #" << c << " kind=" << int(site.node_kind) << " " << binding_name(site.binding)
          << "/" << site.slot << " " << site.name;
      if (site.receiver_node >= 0)
        out << " receiver=n" << site.receiver_node << ":" << site.receiver_name
            << " proof=" << site.receiver_proof_kind << " by-name=" << int(site.receiver_by_name);
      for (const CallSiteArgument& argument : site.arguments) {
        out << " arg(";
        if (argument.is_identifier || argument.array_element_node >= 0)
          out << binding_name(argument.binding) << "/" << argument.slot << " " << argument.name;
        if (argument.array_element_node >= 0) out << " element=n" << argument.array_element_node;
        if (argument.proof_kind != 0)
          out << " proof=" << proof(argument.proof_kind, argument.proof_names);
        out << ")";
      }
      out << "\n";
    }
    for (size_t r = 0; r < procedure.bound_program.size(); ++r) {
      const BoundStatement& record = procedure.bound_program[r];
      out << "  " << r << ": s" << record.statement << " d" << record.depth << " ";
      if (record.statement_class == statement_class::expression_step) {
        out << "op" << int(record.opcode) << " operand=" << record.operand
            << " argc=" << record.argument_count << " node=n" << record.node;
        if (record.call_site >= 0) out << " site=#" << record.call_site;
        if (record.extra != 0) out << " extra=" << record.extra;
      } else {
        static const char* classes[] = {"",     "assign", "discard", "return", "branch-if-false",
                                        "jump", "try",    "end-try", "leave",  "end"};
        out << (record.statement_class < 10 ? classes[record.statement_class] : "?");
        if (record.statement_class >= statement_class::branch_if_false &&
            record.statement_class <= statement_class::unwind_try_and_jump)
          out << " ->" << record.target;
        if (record.levels != 0) out << " levels=" << record.levels;
        if (record.statement_class == statement_class::assign)
          out << " " << record.target_name << " " << binding_name(record.target_binding) << "/"
              << record.target_slot;
      }
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace pelmora77::module_ir::test
