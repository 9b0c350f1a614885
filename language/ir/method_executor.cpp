// The method executor: runs a procedure's bound program record by record on the machine's
// workspace for its depth. Class-0 records are operations on the operand stack (constants,
// variable reads, operators, calls); the other classes are statements, counted against the
// machine's statement limit. Calls of the module's own procedures run nested on the next depth;
// every other name goes to the runtime context, the way the source engine sends it, so that both
// engines give one module the same results.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "core/text/text.h"
#include "core/value/runtime/runtime_value_negate.h"
#include "language/ir/direct_value_members.h"
#include "language/ir/ir_format.h"
#include "language/ir/lazy_binding_metrics.h"
#include "language/ir/module_machine.h"
#include "language/source/evaluator.h"
#include "language/source/lexer.h"
#include "language/source/linked_functions.h"
#include "language/source/named_value_table.h"

namespace pelmora77::module_ir {

namespace {

using module::ExecutionOutcome;
using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;
namespace runtime_kind = module::runtime_kind;
namespace token_kind = module::token_kind;

constexpr uint32_t kHeartbeatMask = 255;

bool names_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && module::fold(a) == module::fold(b);
}

std::string hex_prefix(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size() && i < 96; ++i) {
    out += kHex[static_cast<uint8_t>(text[i]) >> 4];
    out += kHex[static_cast<uint8_t>(text[i]) & 15];
  }
  return out;
}

// Text after the first "=" outside quotes and brackets, or nothing.
std::optional<std::string_view> assigned_expression(std::string_view text) {
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == '=' && depth == 0) {
      if (i > 0 && (text[i - 1] == '<' || text[i - 1] == '>')) return std::nullopt;
      return text.substr(i + 1);
    }
    if ((c == '<' || c == '>') && depth == 0) return std::nullopt;
  }
  return std::nullopt;
}

std::string_view strip_trailing_word(std::string_view text, std::string_view word) {
  const std::string folded = module::fold(text);
  const std::string target = module::fold(word);
  if (folded.size() >= target.size() &&
      folded.compare(folded.size() - target.size(), target.size(), target) == 0)
    return text.substr(0, text.size() - target.size());
  return text;
}

// The expression text of a source statement as the source engine names it in error texts: the
// value of an assignment or a return, the condition of Если and Пока, or the statement itself.
std::string expression_text(std::string_view statement) {
  const std::string line =
      module::trim_blanks(module::drop_semicolon(module::source_line(statement)));
  std::string_view text = line;
  struct Opening {
    const char* word;
    const char* closer;
  };
  static constexpr Opening kOpenings[] = {
      {"ИначеЕсли", "Тогда"}, {"ElsIf", "Then"}, {"Если", "Тогда"}, {"If", "Then"},
      {"Пока", "Цикл"},       {"While", "Do"},   {"Возврат", ""},   {"Return", ""}};
  for (const Opening& opening : kOpenings) {
    if (!module::is_keyword_statement(text, opening.word)) continue;
    std::string rest = module::trim_blanks(text.substr(std::strlen(opening.word)));
    if (*opening.closer != 0) rest = std::string(strip_trailing_word(rest, opening.closer));
    return module::trim_blanks(rest);
  }
  if (const std::optional<std::string_view> value = assigned_expression(text))
    return module::trim_blanks(*value);
  return std::string(text);
}

namespace fusion {
constexpr uint8_t none = 0;
constexpr uint8_t compare_branch = 1;    // value, value, comparison, branch-if-false
constexpr uint8_t arithmetic_store = 2;  // value, value, add/subtract/multiply, store to a local
constexpr uint8_t copy_store = 3;        // value, store to a local
}  // namespace fusion

bool is_value_read(const BoundStatement& record) {
  return record.statement_class == statement_class::expression_step &&
         (record.opcode == opcode::read_local || record.opcode == opcode::read_implicit_local ||
          record.opcode == opcode::number_constant);
}

bool is_local_store(const BoundStatement& record) {
  return record.statement_class == statement_class::assign &&
         (record.target_binding == binding_kind::local ||
          record.target_binding == binding_kind::implicit_local);
}

}  // namespace

const ProcedurePlan& ModuleMachine::plan_of(const Procedure& procedure) {
  if (last_planned == &procedure) return *last_plan;
  const auto found = plans.find(&procedure);
  if (found != plans.end()) {
    last_planned = &procedure;
    last_plan = &found->second;
    return found->second;
  }
  ProcedurePlan plan;
  plan.receivers.assign(procedure.nodes.size(), 0);
  for (const CallSite& site : procedure.call_sites)
    if (site.receiver_node >= 0 && static_cast<size_t>(site.receiver_node) < plan.receivers.size())
      plan.receivers[static_cast<size_t>(site.receiver_node)] = 1;
  const std::vector<BoundStatement>& program = procedure.bound_program;
  // A known member's receiver is its node's first child (known members record no call site).
  for (const BoundStatement& record : program) {
    if (record.statement_class != statement_class::expression_step ||
        (record.opcode != opcode::known_member && record.opcode != opcode::known_member_periodic) ||
        record.node >= procedure.nodes.size() || procedure.nodes[record.node].children.empty())
      continue;
    const uint32_t receiver = procedure.nodes[record.node].children[0];
    if (receiver < plan.receivers.size()) plan.receivers[receiver] = 1;
  }
  std::vector<uint8_t> targeted(program.size() + 1, 0);
  for (const BoundStatement& record : program) {
    if (record.statement_class == statement_class::expression_step) {
      if (record.opcode >= opcode::and_jump_if_false && record.opcode <= opcode::jump &&
          record.operand < targeted.size())
        targeted[record.operand] = 1;
    } else if (record.statement_class >= statement_class::branch_if_false &&
               record.statement_class <= statement_class::unwind_try_and_jump &&
               record.target < targeted.size()) {
      targeted[record.target] = 1;
    }
  }
  plan.fused.assign(program.size(), fusion::none);
  // A group runs as one step only when nothing jumps into it and it is one statement's.
  const auto group = [&](size_t first, size_t count) {
    if (first + count > program.size()) return false;
    for (size_t i = first + 1; i < first + count; ++i)
      if (targeted[i] || program[i].statement != program[first].statement) return false;
    return true;
  };
  for (size_t i = 0; i < program.size(); ++i) {
    if (!is_value_read(program[i])) continue;
    if (group(i, 4) && is_value_read(program[i + 1]) &&
        program[i + 2].statement_class == statement_class::expression_step &&
        program[i + 2].argument_count == 2) {
      const uint8_t op = program[i + 2].opcode;
      if (op >= opcode::equal && op <= opcode::equal + 5 &&
          program[i + 3].statement_class == statement_class::branch_if_false) {
        plan.fused[i] = fusion::compare_branch;
        continue;
      }
      if (op >= opcode::add && op <= opcode::add + 2 && is_local_store(program[i + 3])) {
        plan.fused[i] = fusion::arithmetic_store;
        continue;
      }
    }
    if (group(i, 2) && program[i].opcode != opcode::number_constant &&
        is_local_store(program[i + 1]))
      plan.fused[i] = fusion::copy_store;
  }
  last_planned = &procedure;
  last_plan = &plans.emplace(&procedure, std::move(plan)).first->second;
  return *last_plan;
}

namespace {

class Activation {
 public:
  Activation(const MethodCall& call, const Procedure& procedure)
      : call_(call),
        module_(*call.module),
        procedure_(procedure),
        machine_(*call.machine),
        state_(call.machine->depths[call.depth]),
        plan_(call.machine->plan_of(procedure)),
        context_(call.context) {
    cursor_.context = context_;
    cursor_.error = &error_;
  }

  ExecutionOutcome run();

 private:
  enum class Failure : uint8_t { catchable, final };

  bool fail(std::string code) {
    error_ = std::move(code);
    return false;
  }

  const CallSite* site_of(const BoundStatement& record) const {
    if (record.call_site < 0 ||
        static_cast<size_t>(record.call_site) >= procedure_.call_sites.size())
      return nullptr;
    return &procedure_.call_sites[static_cast<size_t>(record.call_site)];
  }

  uint32_t statement_line(uint32_t statement) const {
    if (statement >= procedure_.statements.size()) return 0;
    return procedure_.statements[statement].span.line;
  }

  ExecutionOutcome failure_outcome(std::string code, uint32_t statement, bool prefer_callee) {
    ExecutionOutcome outcome;
    outcome.code = std::move(code);
    outcome.executed = static_cast<int32_t>(steps_);
    if (prefer_callee && machine_.error_line != 0)
      outcome.line = static_cast<int32_t>(machine_.error_line);
    else
      outcome.line = static_cast<int32_t>(statement_line(statement));
    return outcome;
  }

  void append_expression_text(uint32_t statement) {
    if (error_.empty() || error_.find(";exprhex=") != std::string::npos) return;
    // A parser's text names its expression already.
    if (error_.rfind("expression-parser-", 0) == 0 && error_.find(";expr=") != std::string::npos)
      return;
    if (call_.source == nullptr || statement >= procedure_.statements.size()) return;
    const SourceSpan& span = procedure_.statements[statement].span;
    if (span.end <= span.start || span.end > call_.source->size()) return;
    const std::string text =
        expression_text(std::string_view(*call_.source).substr(span.start, span.end - span.start));
    error_ += ";exprhex=" + hex_prefix(text);
  }

  bool evaluate(const BoundStatement& record, RuntimeValue* window, RuntimeValue& result,
                bool nested);
  bool read_name(const std::string& name, bool known, bool receiver, uint32_t node,
                 RuntimeValue& result);
  bool call_procedure(const BoundStatement& record, const CallSite* site, RuntimeValue* window,
                      RuntimeValue& result);
  bool call_by_name(const BoundStatement& record, const CallSite& site, RuntimeValue* window,
                    RuntimeValue& result, bool nested);
  bool call_member(const BoundStatement& record, const CallSite& site, RuntimeValue* window,
                   RuntimeValue& result, bool nested);
  // The engine's ordinary member call on a receiver, as the source engine makes it; by-reference
  // arguments are written back through the site's argument descriptors when one is given.
  bool member_call(RuntimeValue receiver, std::string_view receiver_name, std::string_view member,
                   std::vector<RuntimeValue> arguments, module::ArgumentNames names,
                   const CallSite* site, bool nested, bool resolved, RuntimeValue& result);
  bool posting_member_allowed(const BoundStatement& record, const CallSite& site,
                              const RuntimeValue& receiver, uint32_t argc);
  bool known_member(const BoundStatement& record, RuntimeValue* window, RuntimeValue& result,
                    bool nested);
  void append_known_member_tail(const KnownMemberPlan& plan, const BoundValue& receiver);
  bool static_enumeration_value(const BoundStatement& record, RuntimeValue& result);
  ModuleBank& bank() {
    if (bank_ == nullptr) bank_ = &machine_.bank_for(module_, context_);
    return *bank_;
  }
  bool write_member(const CallSite& site, RuntimeValue& receiver, RuntimeValue value);
  bool array_element(const BoundStatement& record, RuntimeValue* window, RuntimeValue& result);
  bool apply_response(const CallSite& site, RuntimeResponse& response, RuntimeValue& result);
  void supply_snapshot(RuntimeRequest& request, const std::vector<std::string>& names);
  bool write_back(const CallSiteArgument& argument, const RuntimeValue& value);
  bool assign(const BoundStatement& record, RuntimeValue value);
  std::string error_description();

  const MethodCall& call_;
  const Module& module_;
  const Procedure& procedure_;
  ModuleMachine& machine_;
  DepthState& state_;
  const ProcedurePlan& plan_;
  module::IRuntimeContext* context_;
  std::string error_;
  module::ExpressionCursor cursor_;
  uint32_t steps_ = 0;
  uint32_t pc_ = 0;
  bool end_call_ = false;             // the error ends the call even inside a try block
  int64_t unresolved_receiver_ = -1;  // the receiver node left unresolved by its read
  ModuleBank* bank_ = nullptr;        // made on first use: most procedures never need it
  bool assignment_failed_ = false;    // the failing record was a member assignment
};

// Inside a handler: the error caught last, also when an inner handler caught it (as the source
// engine answers); outside every handler: nothing.
std::string Activation::error_description() {
  std::vector<CaughtError>& caught = state_.caught;
  while (!caught.empty() && (pc_ < caught.back().start || pc_ >= caught.back().end))
    caught.pop_back();
  return caught.empty() ? std::string() : state_.last_caught;
}

bool Activation::read_name(const std::string& name, bool known, bool receiver, uint32_t node,
                           RuntimeValue& result) {
  if (name == "Истина" || name == "истина") {
    result = RuntimeValue::from_boolean(true);
    return true;
  }
  if (name == "Ложь" || name == "ложь") {
    result = RuntimeValue::from_boolean(false);
    return true;
  }
  result = RuntimeValue();
  if (context_ == nullptr) {
    if (known || receiver) {
      if (receiver) unresolved_receiver_ = node;
      return true;
    }
    return fail("runtime-context-unavailable");
  }
  RuntimeResponse response;
  context_->read_value(response, name);
  if (response.handled && response.ok) {
    result = std::move(response.value);
    return true;
  }
  if (!response.handled) {
    if (known || receiver) {
      if (receiver) unresolved_receiver_ = node;
      return true;
    }
    context_->report_runtime_error(module::kRuntimeContextUnhandled, name + ".");
    return fail(std::string(module::kRuntimeContextUnhandled));
  }
  context_->report_runtime_error(response.code, name + ".");
  return fail(response.code);
}

bool Activation::write_back(const CallSiteArgument& argument, const RuntimeValue& value) {
  switch (argument.binding) {
    case binding_kind::local:
    case binding_kind::implicit_local:
      if (argument.slot >= state_.locals.size()) return true;
      state_.locals[argument.slot] = value;
      state_.assigned[argument.slot] = 1;
      return true;
    case binding_kind::module_variable:
      if (call_.variables != nullptr && argument.slot < call_.variables->size())
        machine_.assign_with_undo(*call_.variables, argument.slot, value);
      return true;
    default:
      return true;
  }
}

void Activation::supply_snapshot(RuntimeRequest& request, const std::vector<std::string>& names) {
  std::vector<module::NamedRuntimeValue> variables;
  std::vector<module::NamedRuntimeValue> locals;
  std::vector<std::string> unread;
  for (const std::string& name : names) {
    std::string folded = module::fold(name);
    const auto listed = [&folded](const std::vector<module::NamedRuntimeValue>& list) {
      for (const auto& entry : list)
        if (entry.first == folded) return true;
      return false;
    };
    if (listed(variables) || listed(locals)) continue;
    const auto slot = procedure_.frame_slot_index.find(folded);
    if (slot != procedure_.frame_slot_index.end() && slot->second < state_.locals.size()) {
      const bool implicit = slot->second < procedure_.implicit_local_flags.size() &&
                            procedure_.implicit_local_flags[slot->second] != 0;
      if (!implicit || state_.assigned[slot->second]) {
        locals.emplace_back(folded, state_.locals[slot->second]);
        continue;
      }
    }
    if (call_.variables != nullptr) {
      bool found = false;
      for (size_t i = 0; i < module_.module_variables.size() && i < call_.variables->size(); ++i) {
        if (module::fold(module_.module_variables[i]) != folded) continue;
        variables.emplace_back(folded, (*call_.variables)[i]);
        found = true;
        break;
      }
      if (found) continue;
    }
    if (slot != procedure_.frame_slot_index.end()) unread.push_back(std::move(folded));
  }
  request.snapshot_values = std::move(variables);
  request.snapshot_module_variable_count = static_cast<int32_t>(request.snapshot_values.size());
  for (auto& entry : locals) request.snapshot_values.push_back(std::move(entry));
  for (const std::string& name : unread) {
    RuntimeResponse response;
    if (context_ != nullptr) context_->read_value(response, name);
    if (!(response.handled && response.ok))
      request.snapshot_values.emplace_back(name, RuntimeValue());
  }
}

bool Activation::apply_response(const CallSite& site, RuntimeResponse& response,
                                RuntimeValue& result) {
  if (!response.ok) return fail(response.code);
  for (size_t i = 0; i < response.out_arguments.size() && i < site.arguments.size(); ++i) {
    if (!response.out_arguments[i]) continue;
    const CallSiteArgument& argument = site.arguments[i];
    if (!argument.is_identifier) {
      if (response.out_argument_optional(i)) continue;
      return fail("by-reference-argument-required");
    }
    if (context_ != nullptr) {
      RuntimeRequest set;
      set.name = argument.name;
      set.member = "__set";
      set.arguments.push_back(*response.out_arguments[i]);
      RuntimeResponse answer;
      context_->call(answer, set);
      if (answer.handled && !answer.ok) return fail(answer.code);
    }
    if (!write_back(argument, *response.out_arguments[i])) return false;
  }
  result = std::move(response.value);
  return true;
}

bool Activation::call_procedure(const BoundStatement& record, const CallSite* site,
                                RuntimeValue* window, RuntimeValue& result) {
  const Procedure* callee = find_procedure_by_id(module_, record.operand);
  if (callee == nullptr) return fail("procedure-not-found");
  // The class factory is the context's, whatever the module declares.
  if (context_ != nullptr && site != nullptr && names_equal(site->name, "СоздатьКласс")) {
    RuntimeRequest request;
    request.name = site->name;
    request.member = site->name;
    request.arguments.assign(window, window + record.argument_count);
    for (const CallSiteArgument& argument : site->arguments)
      request.argument_targets.push_back(argument.is_identifier ? std::optional(argument.name)
                                                                : std::nullopt);
    RuntimeResponse response;
    context_->call(response, request);
    if (response.handled) return apply_response(*site, response, result);
  }
  MethodCall nested = call_;
  nested.method = record.operand;
  nested.arguments = window;
  nested.argument_count = record.argument_count;
  nested.depth = call_.depth + 1;
  // A failed call leaves the module variables as they were before it (a module without any
  // needs no checkpoint).
  const bool guarded = call_.variables != nullptr && !call_.variables->empty();
  if (guarded) machine_.open_checkpoint();
  ExecutionOutcome outcome = execute_method(nested);
  if (outcome.code != "ok") {
    if (guarded) machine_.rollback_checkpoint();
    machine_.error_line = static_cast<uint32_t>(outcome.line);
    return fail(std::move(outcome.code));
  }
  if (guarded) machine_.commit_checkpoint();
  // The callee's workspace still holds its parameters: the by-reference ones it assigned go back
  // to the variables they came from.
  if (site != nullptr && call_.depth + 1 < kMachineDepths) {
    const DepthState& callee_state = machine_.depths[call_.depth + 1];
    const size_t count = std::min<size_t>(record.argument_count, site->arguments.size());
    for (size_t i = 0; i < count && i < callee->parameters.size(); ++i) {
      if (callee->parameters[i].by_value || !site->arguments[i].is_identifier ||
          i >= callee_state.assigned.size() || !callee_state.assigned[i])
        continue;
      if (!write_back(site->arguments[i], callee_state.locals[i])) return false;
    }
  }
  result = std::move(outcome.value);
  return true;
}

bool Activation::call_by_name(const BoundStatement& record, const CallSite& site,
                              RuntimeValue* window, RuntimeValue& result, bool nested) {
  const uint32_t argc = record.argument_count;
  const std::string& name = site.name;
  if (name == kEndCallName) {
    end_call_ = true;
    return fail(argc > 0 ? std::string(window[0].text()) : std::string("end-call"));
  }
  if (name == kDateLiteralName) {
    module::SourceToken token;
    token.kind = token_kind::date;
    token.text = argc > 0 ? std::string(window[0].text()) : std::string();
    if (!cursor_.evaluate_literal(token, result))
      return error_.empty() ? fail("date-literal-invalid") : false;
    return true;
  }
  if (name == kRaiseCallName)
    return fail(argc > 0 ? std::string(window[0].text()) : std::string("expression-failed"));
  if (name == kForBoundsName) {
    if (argc == 2 && window[0].kind() == runtime_kind::integer &&
        window[1].kind() == runtime_kind::integer)
      return true;
    value::V7Date start;
    value::V7Date limit;
    if (argc == 2 && module::read_date_operand(window[0], start) &&
        module::read_date_operand(window[1], limit))
      return true;
    end_call_ = true;
    return fail("for-bound-invalid");
  }
  const std::string folded = module::fold(name);
  if (context_ != nullptr && folded == module::fold("СоздатьКласс")) {
    RuntimeRequest request;
    request.name = name;
    request.member = name;
    request.arguments.assign(window, window + argc);
    for (const CallSiteArgument& argument : site.arguments)
      request.argument_targets.push_back(argument.is_identifier ? std::optional(argument.name)
                                                                : std::nullopt);
    RuntimeResponse response;
    context_->call(response, request);
    if (response.handled) return apply_response(site, response, result);
  }
  if (folded == module::fold("ОписаниеОшибки") || folded == "geterrordescription") {
    if (argc != 0) return fail("parameters-mismatch");
    result = RuntimeValue::from_text(error_description());
    return true;
  }
  if (context_ == nullptr) return fail("runtime-context-unavailable");
  // Registered before dispatched: a linked global function goes straight to its link on the
  // operands in place; what the link does not handle, or a context that links nothing, goes by
  // name as the source engine sends it.
  if (record.opcode == opcode::call_linked && !names_equal(name, "Шаблон") &&
      !names_equal(name, "Template")) {
    const RegisteredBinding* binding = find_registered_binding(bank(), record.operand, error_);
    error_.clear();
    if (binding != nullptr && binding->state == 3) return fail(binding->error);
    if (binding != nullptr && binding->state == 1) {
      const module::DirectCallView view{nullptr, argc > 0 ? window : nullptr, argc, nested};
      RuntimeResponse response = binding->linked_call->call_direct(context_, view);
      if (response.handled && response.snapshot_names.empty()) {
        if (!response.ok) return fail(std::move(response.code));
        return apply_response(site, response, result);
      }
    }
  }
  RuntimeRequest request;
  request.result_expected = nested;
  const module::LinkedGlobalFunction* linked = nullptr;
  if (folded == module::fold("СоздатьОбъект") || folded == "createobject") {
    if (argc == 0 || window[0].kind() != runtime_kind::text)
      return fail("create-object-type-required");
    request.kind = module::request_kind::create_object;
    request.name = std::string(window[0].text());
    request.arguments.assign(window + 1, window + argc);
  } else {
    if (record.opcode == opcode::call_linked && record.operand < module_.linked_calls.size() &&
        module_.linked_calls[record.operand].entry_class == 1)
      linked = module::find_linked_owner_entry(module_.linked_calls[record.operand].member_id);
    else
      linked = module::find_linked_owner_kind(name);
    if (linked != nullptr && !linked->enabled) linked = nullptr;
    request.name = linked != nullptr ? std::string(linked->russian) : name;
    request.member = request.name;
    request.arguments.reserve(argc);
    for (uint32_t i = 0; i < argc; ++i) request.arguments.push_back(std::move(window[i]));
    request.argument_targets.reserve(site.arguments.size());
    for (const CallSiteArgument& argument : site.arguments)
      request.argument_targets.push_back(argument.is_identifier ? std::optional(argument.name)
                                                                : std::nullopt);
  }
  RuntimeResponse response;
  const auto dispatch = [&] { module::send_call_by_name(*context_, linked, request, response); };
  dispatch();
  if (!response.snapshot_names.empty()) {
    const std::vector<std::string> requested = std::move(response.snapshot_names);
    supply_snapshot(request, requested);
    request.snapshot_supplied = true;
    response = RuntimeResponse();
    dispatch();
    if (!response.snapshot_names.empty()) return fail("lexical-snapshot-repeat-request");
  }
  if (response.handled) return apply_response(site, response, result);
  context_->report_runtime_error(module::kRuntimeContextUnhandled,
                                 request.name + "." + request.member);
  return fail(std::string(module::kRuntimeContextUnhandled));
}

bool Activation::call_member(const BoundStatement& record, const CallSite& site,
                             RuntimeValue* window, RuntimeValue& result, bool nested) {
  uint32_t first = 0;
  RuntimeValue named_receiver;
  bool resolved = true;
  RuntimeValue* receiver = nullptr;
  // Registered before dispatched: a linked member goes straight to its link, on a receiver the
  // link was bound to or the one the statement gives, with the arguments in place; what the link
  // does not handle takes the ordinary member call.
  const RegisteredBinding* binding = nullptr;
  if (record.opcode == opcode::member_linked && site.node_kind != ir_node::member_write &&
      context_ != nullptr) {
    binding = find_registered_binding(bank(), record.operand, error_);
    error_.clear();
    if (binding != nullptr && binding->state != 1) binding = nullptr;
  }
  if (site.receiver_by_name && binding != nullptr && binding->bound_value &&
      binding->bound_value->kind() != runtime_kind::none) {
    named_receiver = *binding->bound_value;
    receiver = &named_receiver;
  } else if (site.receiver_by_name) {
    if (!read_name(site.receiver_name, false, true, static_cast<uint32_t>(site.receiver_node),
                   named_receiver))
      return false;
    receiver = &named_receiver;
  } else {
    if (record.argument_count == 0) return fail("module-ir-operand-contract-invalid");
    receiver = &window[0];
    first = 1;
  }
  if (site.receiver_node >= 0 && unresolved_receiver_ == site.receiver_node) {
    resolved = false;
    unresolved_receiver_ = -1;
  }
  if (binding != nullptr && receiver->kind() == runtime_kind::object) {
    const uint32_t argc = record.argument_count - first;
    const module::DirectCallView view{receiver, argc > 0 ? window + first : nullptr, argc,
                                      site.node_kind == ir_node::member_read || nested};
    RuntimeResponse response = binding->linked_call->call_direct(context_, view);
    if (response.handled && response.snapshot_names.empty()) {
      if (!response.ok) return fail(std::move(response.code));
      return apply_response(site, response, result);
    }
  }
  if (binding == nullptr && context_ != nullptr && receiver->kind() == runtime_kind::object &&
      !posting_member_allowed(record, site, *receiver, record.argument_count - first))
    return false;
  if (site.node_kind == ir_node::member_write) {
    if (record.argument_count != first + 1) return fail("module-ir-operand-contract-invalid");
    // A refused member assignment is the statement's failure, not its expression's: the source
    // engine names no expression text for it.
    if (!write_member(site, *receiver, std::move(window[first]))) {
      assignment_failed_ = true;
      return false;
    }
    result = RuntimeValue();
    return true;
  }
  std::vector<RuntimeValue> arguments;
  module::ArgumentNames names;
  arguments.reserve(record.argument_count - first);
  for (uint32_t i = first; i < record.argument_count; ++i) arguments.push_back(window[i]);
  for (const CallSiteArgument& argument : site.arguments)
    names.push_back(argument.is_identifier ? std::optional(argument.name) : std::nullopt);
  names.resize(arguments.size());
  return member_call(std::move(*receiver), site.receiver_name, site.name, std::move(arguments),
                     std::move(names), &site, nested, resolved, result);
}

// Under a sealed strict epoch a member of an object the context does not hold must have been
// prepared: a direct value member for calls and reads, a prepared posting binding (or one value
// written to a document reference) for writes; a registered member its link did not serve is
// refused as unlinked.
bool Activation::posting_member_allowed(const BoundStatement& record, const CallSite& site,
                                        const RuntimeValue& receiver, uint32_t argc) {
  const module::BoundEpoch* epoch = bank().posting.bank.get();
  if (epoch == nullptr || !epoch->sealed || !epoch->strict || context_->holds_object(receiver))
    return true;
  const bool write = site.node_kind == ir_node::member_write;
  if (record.opcode == opcode::member_linked && !write) {
    error_ = "module-ir-registered-call-unlinked";
    if (record.operand < module_.linked_calls.size()) {
      const LinkedCall& entry = module_.linked_calls[record.operand];
      error_ += ";owner=" + std::to_string(entry.owner_kind) +
                ";handler=" + std::to_string(entry.member_id) + ";context=" + entry.owner_name +
                ";member=" + entry.member_name;
    } else {
      error_ += ";slot=" + std::to_string(record.operand);
    }
    return false;
  }
  const std::string_view type = receiver.context();
  constexpr std::string_view kDocument = "pelmora77.reference.document.";
  if (write ? (argc == 1 && type.substr(0, kDocument.size()) == kDocument) ||
                  is_prepared_posting_binding_kind(site.receiver_proof_kind)
            : is_direct_value_member(MemberAccess{site.receiver_name, false, argc}, receiver,
                                     site.name))
    return true;
  error_ = site.receiver_proof_kind != 0 ? "posting-known-member-unimplemented"
                                         : "posting-late-binding-not-prepared";
  error_ += ";owner=" + std::to_string(site.receiver_proof_kind) +
            ";site=" + std::to_string(record.node) + ";method=" + procedure_.name +
            ";member=" + site.name + ";receiver=" + site.receiver_name +
            ";context=" + std::string(type);
  if (write) error_ += ";write_kind=member";
  return false;
}

bool Activation::member_call(RuntimeValue receiver, std::string_view receiver_name,
                             std::string_view member, std::vector<RuntimeValue> arguments,
                             module::ArgumentNames names, const CallSite* site, bool nested,
                             bool resolved, RuntimeValue& result) {
  module::NamedValueTable written;
  cursor_.locals = &written;
  module::SnapshotSupplier supplier = [this](RuntimeRequest& request,
                                             const std::vector<std::string>& requested) {
    supply_snapshot(request, requested);
  };
  cursor_.snapshot_supplier = &supplier;
  std::optional<std::string_view> written_name;
  if (!receiver_name.empty()) written_name = receiver_name;
  const bool ok = cursor_.call_member(receiver, receiver_name, member, arguments, names,
                                      written_name, nested, resolved);
  cursor_.locals = nullptr;
  cursor_.snapshot_supplier = nullptr;
  if (!ok) {
    if (error_.empty()) error_ = "member-call-failed";
    return false;
  }
  for (size_t i = 0; site != nullptr && i < names.size() && i < site->arguments.size(); ++i) {
    if (!names[i]) continue;
    if (const RuntimeValue* changed = written.find(module::fold(*names[i])))
      if (!write_back(site->arguments[i], *changed)) return false;
  }
  result = std::move(receiver);
  return true;
}

namespace {

bool binds_receiver(uint32_t owner_kind) {
  return owner_kind == 4 || owner_kind == 6 || owner_kind == 8 || owner_kind == 10;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool Activation::known_member(const BoundStatement& record, RuntimeValue* window,
                              RuntimeValue& result, bool nested) {
  const std::vector<KnownMemberPlan>& table = module_.known_member_plans;
  if (record.operand >= table.size()) return fail("known-member-descriptor-invalid");
  const KnownMemberPlan& plan = table[record.operand];
  const uint32_t count = record.argument_count;
  if (plan.version != 1 || plan.index != record.operand || count == 0)
    return fail("known-member-descriptor-version-invalid");
  ModuleBank& bank = this->bank();
  PostingBoundState& state = bank.posting;
  const bool bound_owner = binds_receiver(plan.receiver_proof_kind);
  BoundValue receiver;
  if (bound_owner)
    receiver = find_bound_origin(state, std::move(window[0]));
  else
    receiver.value = std::move(window[0]);
  const uint32_t argc = count - 1;
  std::vector<BoundValue> arguments;
  arguments.reserve(argc);
  for (uint32_t i = 1; i < count; ++i) arguments.push_back(BoundValue{std::move(window[i]), {}});
  if (argc < plan.min_arguments || argc > plan.max_arguments) return fail("parameters-mismatch");
  if (!state.bank_error.empty()) return fail(state.bank_error);
  const std::shared_ptr<module::BoundEpoch> guard = state.bank;
  const KnownMemberCall call{&receiver, arguments.empty() ? nullptr : arguments.data(), argc,
                             &guard};
  record_lazy_binding_metric(12);
  PostingBoundResult answer = check_posting_bound_epoch(state, plan.index, call);
  if (answer.failed && context_ != nullptr && bank.context != nullptr && bound_owner) {
    state.reset_index();
    ValueOrigin origin;
    origin.owner_class = 1;
    std::string attach_error;
    const std::vector<KnownMemberPlan> attached{plan};
    if (bank.context->root_context()->resolve_known_member(attached, receiver, state, origin,
                                                           attach_error)) {
      record_lazy_binding_metric(13);
      record_lazy_binding_metric(11);
      origin.present = 1;
      receiver.origin = origin;
      answer = check_posting_bound_epoch(state, plan.index, call);
    } else if (!attach_error.empty()) {
      answer.error += ";attach=" + attach_error;
    }
  }
  const std::string_view type = receiver.value.context();
  const module::BoundEpoch* epoch = state.bank.get();
  const bool plain = argc == 0 && epoch != nullptr && epoch->strict;
  const bool reference =
      plain &&
      ((starts_with(type, "pelmora77.reference.catalog.") &&
        (plan.plan_kind == 1 || plan.plan_kind == 4)) ||
       (plan.plan_kind == 1 && (starts_with(type, "pelmora77.reference.document.") ||
                                starts_with(type, "pelmora77.reference.account."))) ||
       starts_with(type, "metadata") || starts_with(type, "pelmora77.reference.enumeration."));
  if (!answer.failed) {
    result = std::move(answer.value);
    return true;
  }
  if (context_ != nullptr) {
    std::string name = plan.member_name;
    std::vector<RuntimeValue> values;
    values.reserve(argc + 1);
    for (BoundValue& argument : arguments) values.push_back(argument.value);
    if (plan.plan_kind == 3 || plan.plan_kind == 6) {
      values.push_back(RuntimeValue::from_text(plan.member_name));
      name = plan.plan_kind == 3 ? "ПолучитьЗначение" : "Итог";
    }
    // Outside a strict epoch the member goes the engine's ordinary way, so that both engines
    // answer it alike (receivers that are no object, lexical snapshots, written-back names).
    if (epoch != nullptr && !epoch->strict) {
      const ExpressionNode* node =
          record.node < procedure_.nodes.size() ? &procedure_.nodes[record.node] : nullptr;
      std::string_view receiver_name;
      bool resolved = true;
      module::ArgumentNames names(values.size());
      if (node != nullptr && !node->children.empty()) {
        const uint32_t receiver_node = node->children[0];
        if (receiver_node < procedure_.nodes.size() &&
            procedure_.nodes[receiver_node].kind == ir_node::identifier)
          receiver_name = procedure_.nodes[receiver_node].text;
        if (unresolved_receiver_ == static_cast<int64_t>(receiver_node)) {
          resolved = false;
          unresolved_receiver_ = -1;
        }
        for (size_t i = 0; i < argc && i + 1 < node->children.size(); ++i) {
          const uint32_t child = node->children[i + 1];
          if (child < procedure_.nodes.size() &&
              procedure_.nodes[child].kind == ir_node::identifier)
            names[i] = procedure_.nodes[child].text;
        }
      }
      return member_call(std::move(receiver.value), receiver_name, name, std::move(values),
                         std::move(names), nullptr, nested, resolved, result);
    }
    if (reference || context_->holds_object(receiver.value)) {
      static const module::ArgumentNames kNoNames;
      RuntimeResponse response;
      context_->call_object_member(
          response, module::MemberCallView{receiver.value, name, values, kNoNames, {}, false});
      if (!response.handled && epoch != nullptr &&
          (reference || context_->holds_object(receiver.value))) {
        RuntimeRequest request;
        request.kind = module::request_kind::object_member;
        request.name = std::string(type);
        request.owner = std::string(receiver.value.text());
        request.member = name;
        request.arguments = std::move(values);
        response = RuntimeResponse();
        context_->call(response, request);
      }
      if (response.handled && response.ok) {
        result = std::move(response.value);
        return true;
      }
      if (response.handled) answer.error = response.code;
    }
  }
  error_ = std::move(answer.error);
  if (bound_read_diagnostics_enabled()) append_known_member_tail(plan, receiver);
  return false;
}

// A static enumeration value is linked once per bank: through the context's enumerations, else
// as the members of the global "Перечисление" that module code would read; failures stay too.
bool Activation::static_enumeration_value(const BoundStatement& record, RuntimeValue& result) {
  ModuleBank& bank = this->bank();
  const auto [found, made] = bank.enumeration_values.try_emplace(record.operand);
  EnumerationLink& link = found->second;
  if (made) {
    const auto failed = [&link](std::string text) {
      link.state = 3;
      link.error = std::move(text);
    };
    module::IRuntimeContext* context = bank.context;
    if (context == nullptr || record.operand >= module_.static_enumeration_values.size()) {
      failed("enumeration-static-value-unlinked");
    } else if (module_.static_enumeration_values[record.operand].kind != 1) {
      failed("enumeration-static-descriptor-version-invalid");
    } else {
      const StaticEnumerationValue& descriptor = module_.static_enumeration_values[record.operand];
      RuntimeValue value;
      std::string text;
      const int32_t answer = context_->resolve_enumeration_value(
          descriptor.kind_name, descriptor.value_name, value, text);
      if (answer == 1) {
        link.value = std::move(value);
        link.state = 1;
      } else if (answer == 2) {
        failed(text.empty() ? "enumeration-static-link-failed" : text);
      } else {
        // Each step needs an object to go on with.
        RuntimeResponse response;
        context_->read_value(response, "Перечисление");
        const auto member = [this](const RuntimeValue& owner, const std::string& name) {
          RuntimeRequest request;
          request.kind = module::request_kind::object_member;
          request.name = std::string(owner.context());
          request.owner = std::string(owner.text());
          request.member = name;
          RuntimeResponse answer;
          context_->call(answer, request);
          return answer;
        };
        const auto object = [](const RuntimeResponse& answer) {
          return answer.handled && answer.ok && answer.value.kind() == runtime_kind::object;
        };
        if (!object(response)) {
          failed(response.handled && !response.ok ? response.code
                                                  : "enumeration-static-root-unhandled");
        } else {
          RuntimeResponse kind = member(response.value, descriptor.kind_name);
          if (!object(kind)) {
            failed(kind.handled && !kind.ok ? kind.code : "enumeration-static-kind-unhandled");
          } else {
            RuntimeResponse value_response = member(kind.value, descriptor.value_name);
            if (value_response.handled && value_response.ok) {
              link.value = std::move(value_response.value);
              link.state = 1;
            } else {
              failed(value_response.handled ? value_response.code
                                            : "enumeration-static-value-unhandled");
            }
          }
        }
      }
    }
  }
  if (link.state == 1) {
    result = link.value;
    return true;
  }
  return fail(link.error.empty() ? "enumeration-static-value-unlinked" : link.error);
}

void Activation::append_known_member_tail(const KnownMemberPlan& plan, const BoundValue& receiver) {
  const PostingBoundState& state = bank().posting;
  const module::BoundEpoch* epoch = state.bank.get();
  const bool owned = context_ != nullptr && context_->holds_object(receiver.value);
  error_ += ";owner=" + std::to_string(plan.receiver_proof_kind) + ";member=" + plan.member_name +
            ";receiver=" + std::string(receiver.value.context()) + ";method=" + procedure_.name +
            ";epoch=" + (epoch != nullptr ? "present" : "absent") +
            ";strict=" + (epoch != nullptr && epoch->strict ? "1" : "0") +
            ";handle=" + std::string(receiver.value.text()) +
            ";invocation-owned=" + (owned ? "1" : "0");
  if (epoch != nullptr)
    error_ += ";bank-epoch=" + std::to_string(epoch->epoch) +
              ";bank-active=" + (epoch->active.load(std::memory_order_acquire) ? "1" : "0") +
              ";bank-sealed=" + (epoch->sealed ? "1" : "0");
  const ValueOrigin& origin = receiver.origin;
  if (!origin.present) {
    error_ += ";handle-sidecar=absent";
    return;
  }
  error_ += ";handle-epoch=" + std::to_string(origin.epoch) +
            ";handle-slot=" + std::to_string(origin.slot) +
            ";handle-generation=" + std::to_string(origin.generation);
  if (origin.slot >= state.slots.size()) {
    error_ += ";slot=absent";
    return;
  }
  const PostingBoundSlot& slot = state.slots[origin.slot];
  error_ += ";slot-generation=" + std::to_string(slot.generation);
  const auto entry = slot.entries.find(plan.index);
  if (entry == slot.entries.end()) {
    error_ += ";entry=absent";
    return;
  }
  error_ += ";entry-epoch=" + std::to_string(entry->second.epoch) +
            ";entry-generation=" + std::to_string(entry->second.generation);
}

bool Activation::write_member(const CallSite& site, RuntimeValue& receiver, RuntimeValue value) {
  if (context_ == nullptr) return fail("assignment-invalid");
  if (receiver.kind() != runtime_kind::object) return fail("runtime-member-receiver-not-object");
  RuntimeRequest request;
  request.kind = module::request_kind::object_member;
  request.name = std::string(receiver.context());
  request.owner = std::string(receiver.text());
  request.member = site.name;
  request.arguments.push_back(std::move(value));
  request.assigns = true;
  RuntimeResponse response;
  const module::LinkedMethodDescriptor* linked = module::find_unique_linked_method(
      request.name, site.name, module::linked_call_form::property_write, 1);
  if (linked != nullptr &&
      module::linked_method_accepts(*linked, module::linked_call_form::property_write, 1)) {
    module::RegisteredCallDescriptor descriptor;
    descriptor.first_mode = 1;
    descriptor.second_mode = 2;
    descriptor.owner_kind = linked->owner_kind;
    descriptor.member_id = linked->member_id;
    descriptor.russian_name = std::string(linked->member_name);
    descriptor.english_name = std::string(linked->member_name);
    context_->call_registered(response, descriptor, request);
    if (!response.handled) response = RuntimeResponse();
  }
  static const module::ArgumentNames kNoNames;
  if (!response.handled)
    context_->call_object_member(
        response,
        module::MemberCallView{receiver, site.name, request.arguments, kNoNames, {}, false, true});
  if (!response.handled) {
    response = RuntimeResponse();
    context_->call(response, request);
  }
  if (!response.handled) return fail(std::string(module::kRuntimeContextUnhandled));
  if (!response.ok) return fail(response.code);
  return true;
}

bool Activation::array_element(const BoundStatement& record, RuntimeValue* window,
                               RuntimeValue& result) {
  const bool local =
      record.opcode == opcode::local_array_read || record.opcode == opcode::local_array_write;
  const bool write =
      record.opcode == opcode::local_array_write || record.opcode == opcode::module_array_write;
  if (record.argument_count != (write ? 2u : 1u)) return fail("module-ir-operand-contract-invalid");
  const std::optional<int64_t> index = module::to_integer_index(window[0]);
  if (!index) return fail("array-index-not-integer");
  if (*index < 0 || static_cast<uint64_t>(*index) >= record.extra)
    return fail("array-index-out-of-range");
  const uint64_t slot = record.operand + static_cast<uint64_t>(*index);
  if (local) {
    if (slot >= state_.locals.size()) return fail("array-index-out-of-range");
    if (write) {
      state_.locals[slot] = std::move(window[1]);
      state_.assigned[slot] = 1;
      result = RuntimeValue();
    } else {
      result = state_.locals[slot];
    }
    return true;
  }
  if (call_.variables == nullptr || slot >= call_.variables->size())
    return fail("array-index-out-of-range");
  if (write) {
    machine_.assign_with_undo(*call_.variables, static_cast<uint32_t>(slot), std::move(window[1]));
    result = RuntimeValue();
  } else {
    result = (*call_.variables)[slot];
  }
  return true;
}

bool Activation::evaluate(const BoundStatement& record, RuntimeValue* window, RuntimeValue& result,
                          bool nested) {
  switch (record.opcode) {
    case opcode::number_constant:
    case opcode::string_constant:
      if (record.operand >= procedure_.constants.size()) return fail("module-ir-constant-invalid");
      result = procedure_.constants[record.operand];
      return true;
    case opcode::undefined:
      result = RuntimeValue();
      return true;
    case opcode::read_local:
      if (record.operand >= state_.locals.size()) return fail("module-ir-slot-invalid");
      result = state_.locals[record.operand];
      return true;
    case opcode::read_implicit_local: {
      if (record.operand >= state_.locals.size()) return fail("module-ir-slot-invalid");
      if (state_.assigned[record.operand]) {
        result = state_.locals[record.operand];
        return true;
      }
      const CallSite* site = site_of(record);
      if (site == nullptr) {
        result = RuntimeValue();
        return true;
      }
      return read_name(site->name, true, plan_.receivers[record.node] != 0, record.node, result);
    }
    case opcode::read_module_variable:
      if (call_.variables == nullptr || record.operand >= call_.variables->size())
        return fail("module-ir-slot-invalid");
      result = (*call_.variables)[record.operand];
      return true;
    case opcode::read_context_symbol:
    case opcode::read_static_root: {
      // Until static links exist a static root is read by name like any context symbol.
      const CallSite* site = site_of(record);
      if (site == nullptr) return fail("module-ir-call-site-invalid");
      return read_name(site->name, false, plan_.receivers[record.node] != 0, record.node, result);
    }
    case opcode::static_enumeration_value:
      return static_enumeration_value(record, result);
    case opcode::negate: {
      RuntimeValue& value = window[0];
      if (value.kind() == runtime_kind::integer &&
          value.integer() != std::numeric_limits<int64_t>::min()) {
        result = RuntimeValue::from_integer(-value.integer());
        return true;
      }
      if (value.kind() == runtime_kind::integer) return fail("integer-overflow");
      value::Decimal number;
      if (value.value_kind() == value::kind::number && module::to_decimal(value, number)) {
        value::Decimal negated;
        if (!value::decimal_subtract(value::Decimal(), number, negated))
          return fail("decimal-arithmetic-overflow");
        result = module::make_number_runtime_value(negated);
        return true;
      }
      std::string code;
      if (!value::negate_runtime_value(value, &result, &code)) return fail(code);
      return true;
    }
    case opcode::logical_not: {
      const std::optional<bool> b = module::try_get_boolean(window[0]);
      if (!b) return fail("condition-type-error");
      result = RuntimeValue::from_boolean(!*b);
      return true;
    }
    case opcode::add:
    case opcode::add + 1:
    case opcode::add + 2:
    case opcode::add + 3:
    case opcode::remainder: {
      RuntimeValue& left = window[0];
      const RuntimeValue& right = window[1];
      bool ok = false;
      if (record.opcode <= opcode::add + 1) {
        ok = cursor_.apply_additive(
            record.opcode == opcode::add ? token_kind::plus : token_kind::minus, left, right);
      } else {
        const int32_t op = record.opcode == opcode::add + 2   ? token_kind::multiply
                           : record.opcode == opcode::add + 3 ? token_kind::divide
                                                              : token_kind::remainder;
        ok = cursor_.apply_multiplicative(op, left, right);
      }
      if (!ok) return error_.empty() ? fail("integer-overflow") : false;
      result = std::move(left);
      return true;
    }
    case opcode::equal:
    case opcode::equal + 1:
    case opcode::equal + 2:
    case opcode::equal + 3:
    case opcode::equal + 4:
    case opcode::equal + 5: {
      static constexpr int32_t kTokens[] = {token_kind::equal,   token_kind::not_equal,
                                            token_kind::less,    token_kind::less_equal,
                                            token_kind::greater, token_kind::greater_equal};
      RuntimeValue& left = window[0];
      if (!cursor_.apply_comparison(kTokens[record.opcode - opcode::equal], left, window[1]))
        return error_.empty() ? fail("comparison-failed") : false;
      result = std::move(left);
      return true;
    }
    case opcode::call_procedure:
      return call_procedure(record, site_of(record), window, result);
    case opcode::call_unresolved:
    case opcode::call_linked: {
      const CallSite* site = site_of(record);
      if (site == nullptr) return fail("module-ir-call-site-invalid");
      return call_by_name(record, *site, window, result, nested);
    }
    case opcode::known_member:
    case opcode::known_member_periodic:
      return known_member(record, window, result, nested);
    case opcode::member_generic:
    case opcode::member_linked: {
      const CallSite* site = site_of(record);
      if (site == nullptr) return fail("module-ir-call-site-invalid");
      return call_member(record, *site, window, result, nested);
    }
    case opcode::local_array_read:
    case opcode::local_array_write:
    case opcode::module_array_read:
    case opcode::module_array_write:
      return array_element(record, window, result);
    default:
      return fail("module-ir-operation-unsupported;opcode=" + std::to_string(record.opcode));
  }
}

bool Activation::assign(const BoundStatement& record, RuntimeValue value) {
  switch (record.target_binding) {
    case binding_kind::local:
      if (record.target_slot >= state_.locals.size()) return fail("module-ir-slot-invalid");
      state_.locals[record.target_slot] = std::move(value);
      state_.assigned[record.target_slot] = 1;
      return true;
    case binding_kind::implicit_local: {
      if (record.target_slot >= state_.locals.size()) return fail("module-ir-slot-invalid");
      if (!state_.assigned[record.target_slot] && context_ != nullptr) {
        const std::string folded = module::fold(record.target_name);
        auto known = machine_.assignable.find(folded);
        if (known == machine_.assignable.end())
          known =
              machine_.assignable.emplace(folded, context_->can_assign(record.target_name)).first;
        if (known->second) {
          RuntimeRequest request;
          request.name = record.target_name;
          request.member = "__set";
          request.arguments.push_back(value);
          RuntimeResponse response;
          context_->call(response, request);
          if (response.handled && !response.ok) return fail(response.code);
          if (response.handled) return true;
        }
      }
      state_.locals[record.target_slot] = std::move(value);
      state_.assigned[record.target_slot] = 1;
      return true;
    }
    case binding_kind::module_variable:
      if (call_.variables == nullptr || record.target_slot >= call_.variables->size())
        return fail("module-ir-slot-invalid");
      machine_.assign_with_undo(*call_.variables, record.target_slot, std::move(value));
      return true;
    default: {
      if (context_ == nullptr) return fail("runtime-context-unavailable");
      RuntimeResponse response;
      context_->write_value(response, record.target_name, value);
      if (!response.handled) return fail(std::string(module::kRuntimeContextUnhandled));
      if (!response.ok) return fail(response.code);
      return true;
    }
  }
}

ExecutionOutcome Activation::run() {
  const std::vector<BoundStatement>& program = procedure_.bound_program;
  const uint32_t end = static_cast<uint32_t>(program.size());
  std::vector<RuntimeValue>& operands = state_.operands;
  std::vector<uint32_t>& handlers = state_.handlers;
  operands.clear();
  handlers.clear();
  state_.caught.clear();
  if (operands.capacity() < std::max<uint32_t>(16, procedure_.operand_depth))
    operands.reserve(std::max<uint32_t>(16, procedure_.operand_depth));
  RuntimeValue returned;
  profiling::OperationProgressObserver* observer =
      profiling::thread_runtime_state().progress_observer;
  bool fused = false;
  // The integer value a record reads (a local, an assigned implicit local or a constant), or null.
  const auto integer_read = [this](const BoundStatement& record) -> const RuntimeValue* {
    const RuntimeValue* value = nullptr;
    if (record.opcode == opcode::number_constant) {
      if (record.operand < procedure_.constants.size())
        value = &procedure_.constants[record.operand];
    } else if (record.operand < state_.locals.size() &&
               (record.opcode == opcode::read_local || state_.assigned[record.operand])) {
      value = &state_.locals[record.operand];
    }
    return value != nullptr && value->kind() == runtime_kind::integer ? value : nullptr;
  };
  // Statements count as the source engine counts them: once per source statement reached. Our
  // compiler writes a loop's header and end as several records of one source statement, so a
  // record counts when its source statement differs from the last one counted, when control
  // came back by a jump (a loop written on one line), or when the module gives no places.
  uint64_t counted_start = std::numeric_limits<uint64_t>::max();
  uint32_t previous_pc = 0;
  bool jumped_back = false;
  const auto count_statement = [&](const BoundStatement& counted) {
    const SourceSpan* span = counted.statement < procedure_.statements.size()
                                 ? &procedure_.statements[counted.statement].span
                                 : nullptr;
    if (span != nullptr && span->end != 0 && span->start == counted_start && !jumped_back)
      return true;
    counted_start = span != nullptr ? span->start : std::numeric_limits<uint64_t>::max();
    jumped_back = false;
    if (++machine_.steps > kMachineStatementLimit) return false;
    ++steps_;
    if (observer != nullptr && (machine_.steps & kHeartbeatMask) == 0) observer->on_heartbeat();
    return true;
  };
  const auto store_target = [this](const BoundStatement& store) -> RuntimeValue* {
    if (store.target_slot >= state_.locals.size()) return nullptr;
    if (store.target_binding == binding_kind::implicit_local && !state_.assigned[store.target_slot])
      return nullptr;
    return &state_.locals[store.target_slot];
  };
  const uint8_t* fused_at = plan_.fused.data();
  while (pc_ < end) {
    const BoundStatement& record = program[pc_];
    if (pc_ <= previous_pc && steps_ != 0) jumped_back = true;
    previous_pc = pc_;
    if (fused_at[pc_] != fusion::none && !fused) {
      const uint8_t kind = fused_at[pc_];
      if (kind == fusion::copy_store) {
        const RuntimeValue* value = integer_read(record);
        RuntimeValue* target = value != nullptr ? store_target(program[pc_ + 1]) : nullptr;
        if (target != nullptr) {
          machine_.ticks += 2;
          if (!count_statement(program[pc_ + 1]))
            return failure_outcome("statement-limit", program[pc_ + 1].statement, false);
          if (target != value) *target = *value;
          state_.assigned[program[pc_ + 1].target_slot] = 1;
          pc_ += 2;
          continue;
        }
      } else {
        const RuntimeValue* left = integer_read(record);
        const RuntimeValue* right = left != nullptr ? integer_read(program[pc_ + 1]) : nullptr;
        if (right != nullptr) {
          const int64_t a = left->integer();
          const int64_t b = right->integer();
          const uint8_t op = program[pc_ + 2].opcode;
          const BoundStatement& last = program[pc_ + 3];
          if (kind == fusion::compare_branch) {
            bool truth = false;
            switch (op - opcode::equal) {
              case 0:
                truth = a == b;
                break;
              case 1:
                truth = a != b;
                break;
              case 2:
                truth = a < b;
                break;
              case 3:
                truth = a <= b;
                break;
              case 4:
                truth = a > b;
                break;
              default:
                truth = a >= b;
            }
            machine_.ticks += 4;
            if (!count_statement(last))
              return failure_outcome("statement-limit", last.statement, false);
            pc_ = truth ? pc_ + 4 : last.target;
            continue;
          }
          int64_t out = 0;
          const bool overflow = op == opcode::add       ? __builtin_add_overflow(a, b, &out)
                                : op == opcode::add + 1 ? __builtin_sub_overflow(a, b, &out)
                                                        : __builtin_mul_overflow(a, b, &out);
          RuntimeValue* target = overflow ? nullptr : store_target(last);
          if (target != nullptr) {
            machine_.ticks += 4;
            if (!count_statement(last))
              return failure_outcome("statement-limit", last.statement, false);
            *target = RuntimeValue::from_integer(out);
            state_.assigned[last.target_slot] = 1;
            pc_ += 4;
            continue;
          }
        }
      }
    }
    ++machine_.ticks;
    if (record.statement_class != statement_class::expression_step && !count_statement(record))
      return failure_outcome("statement-limit", record.statement, false);
    bool failed = false;
    bool from_expression = false;
    switch (record.statement_class) {
      case statement_class::expression_step: {
        const uint8_t op = record.opcode;
        if (op >= opcode::and_jump_if_false && op <= opcode::to_boolean) {
          if (op == opcode::jump) {
            if (record.operand > end)
              return failure_outcome("module-ir-linked-jump-invalid", record.statement, false);
            pc_ = record.operand;
            continue;
          }
          if (operands.empty() || (op != opcode::to_boolean && record.operand > end))
            return failure_outcome(
                op == opcode::to_boolean
                    ? "module-ir-operand-stack-underflow;method=" + procedure_.name +
                          ";pc=" + std::to_string(pc_) +
                          ";statement=" + std::to_string(record.statement) + ";stack=0;argc=1"
                    : std::string("module-ir-linked-branch-invalid"),
                record.statement, false);
          const std::optional<bool> condition = module::try_get_boolean(operands.back());
          if (!condition) {
            error_ = "condition-type-error";
            failed = true;
            from_expression = true;
            break;
          }
          if (op == opcode::to_boolean) {
            operands.back() = RuntimeValue::from_boolean(*condition);
            ++pc_;
          } else if (op == opcode::conditional_jump_if_false) {
            operands.pop_back();
            pc_ = *condition ? pc_ + 1 : record.operand;
          } else if (*condition == (op == opcode::or_jump_if_true)) {
            operands.back() = RuntimeValue::from_boolean(*condition);
            pc_ = record.operand;
          } else {
            operands.pop_back();
            ++pc_;
          }
          continue;
        }
        const uint32_t argc = record.argument_count;
        if (operands.size() < argc)
          return failure_outcome(
              "module-ir-operand-stack-underflow;method=" + procedure_.name +
                  ";pc=" + std::to_string(pc_) + ";statement=" + std::to_string(record.statement) +
                  ";stack=" + std::to_string(operands.size()) + ";argc=" + std::to_string(argc),
              record.statement, false);
        machine_.error_line = 0;
        machine_.error_column = 0;
        const bool next_discards = pc_ + 1 < end &&
                                   program[pc_ + 1].statement_class == statement_class::discard &&
                                   program[pc_ + 1].statement == record.statement;
        const size_t base = operands.size() - argc;
        // The common integer operations stay here; everything else goes to the evaluator.
        if (argc == 2 && operands[base].kind() == runtime_kind::integer &&
            operands[base + 1].kind() == runtime_kind::integer) {
          const int64_t a = operands[base].integer();
          const int64_t b = operands[base + 1].integer();
          int64_t out = 0;
          int truth = -1;
          bool done = true;
          switch (op) {
            case opcode::add:
              done = !__builtin_add_overflow(a, b, &out);
              break;
            case opcode::add + 1:
              done = !__builtin_sub_overflow(a, b, &out);
              break;
            case opcode::add + 2:
              done = !__builtin_mul_overflow(a, b, &out);
              break;
            case opcode::equal:
              truth = a == b;
              break;
            case opcode::equal + 1:
              truth = a != b;
              break;
            case opcode::equal + 2:
              truth = a < b;
              break;
            case opcode::equal + 3:
              truth = a <= b;
              break;
            case opcode::equal + 4:
              truth = a > b;
              break;
            case opcode::equal + 5:
              truth = a >= b;
              break;
            default:
              done = false;
          }
          if (done) {
            // Integers hold no shared text: the left operand is rebuilt in place.
            RuntimeValue* left = &operands[base];
            left->~RuntimeValue();
            if (truth < 0)
              new (left) RuntimeValue(RuntimeValue::from_integer(out));
            else
              new (left) RuntimeValue(RuntimeValue::from_boolean(truth != 0));
            operands.pop_back();
            ++pc_;
            continue;
          }
        }
        if (op == opcode::local_array_read && argc == 1 &&
            operands.back().kind() == runtime_kind::integer) {
          const int64_t index = operands.back().integer();
          const uint64_t slot = record.operand + static_cast<uint64_t>(index);
          if (index >= 0 && static_cast<uint64_t>(index) < record.extra &&
              slot < state_.locals.size()) {
            operands.back() = state_.locals[slot];
            ++pc_;
            continue;
          }
        }
        if (argc == 0) {
          if ((op == opcode::read_local ||
               (op == opcode::read_implicit_local && record.operand < state_.assigned.size() &&
                state_.assigned[record.operand])) &&
              record.operand < state_.locals.size()) {
            operands.push_back(state_.locals[record.operand]);
            ++pc_;
            continue;
          }
          if ((op == opcode::number_constant || op == opcode::string_constant) &&
              record.operand < procedure_.constants.size()) {
            operands.push_back(procedure_.constants[record.operand]);
            ++pc_;
            continue;
          }
        }
        RuntimeValue result;
        error_.clear();
        if (!evaluate(record, operands.data() + base, result, !next_discards)) {
          failed = true;
          from_expression = true;
          break;
        }
        operands.resize(base);
        if (next_discards) {
          fused = true;
        } else {
          operands.push_back(std::move(result));
        }
        ++pc_;
        continue;
      }
      case statement_class::assign: {
        // A local, or an implicit local the procedure holds already: straight from the stack.
        if (!operands.empty() && record.target_slot < state_.locals.size() &&
            (record.target_binding == binding_kind::local ||
             (record.target_binding == binding_kind::implicit_local &&
              state_.assigned[record.target_slot]))) {
          state_.locals[record.target_slot] = std::move(operands.back());
          state_.assigned[record.target_slot] = 1;
          operands.pop_back();
          ++pc_;
          continue;
        }
        RuntimeValue value;
        if (!operands.empty()) {
          value = std::move(operands.back());
          operands.pop_back();
        }
        error_.clear();
        if (!assign(record, std::move(value))) {
          failed = true;
          break;
        }
        ++pc_;
        continue;
      }
      case statement_class::discard:
        if (!fused && !operands.empty()) operands.pop_back();
        fused = false;
        ++pc_;
        continue;
      case statement_class::return_value:
        if (!operands.empty()) {
          returned = std::move(operands.back());
          operands.pop_back();
        }
        pc_ = end;
        continue;
      case statement_class::branch_if_false: {
        RuntimeValue value;
        if (!operands.empty()) {
          value = std::move(operands.back());
          operands.pop_back();
        }
        const std::optional<bool> condition = module::try_get_boolean(value);
        if (!condition) {
          // The code the source engine gives a condition of Если or Пока that is no boolean.
          error_ = "expression-failed";
          failed = true;
          break;
        }
        pc_ = *condition ? pc_ + 1 : record.target;
        continue;
      }
      case statement_class::jump:
        pc_ = record.target;
        continue;
      case statement_class::enter_try:
        handlers.push_back(record.target);
        ++pc_;
        continue;
      case statement_class::leave_try:
        if (handlers.empty())
          return failure_outcome("module-ir-handler-stack-invalid", record.statement, false);
        handlers.pop_back();
        pc_ = record.target;
        continue;
      case statement_class::unwind_try_and_jump:
        if (record.levels > handlers.size())
          return failure_outcome("module-ir-handler-stack-invalid", record.statement, false);
        handlers.resize(handlers.size() - record.levels);
        pc_ = record.target;
        continue;
      default:
        pc_ = end;
        continue;
    }
    if (!failed) continue;
    if (from_expression && !end_call_ && !assignment_failed_)
      append_expression_text(record.statement);
    assignment_failed_ = false;
    if (end_call_ || handlers.empty())
      return failure_outcome(std::move(error_), record.statement, from_expression);
    // Caught: the handler runs with an empty operand stack and the error as its description.
    const uint32_t handler = handlers.back();
    handlers.pop_back();
    operands.clear();
    fused = false;
    CaughtError caught;
    caught.start = handler;
    caught.end = end;
    if (handler > 0 && handler <= end &&
        program[handler - 1].statement_class == statement_class::leave_try)
      caught.end = program[handler - 1].target;
    caught.text = error_;
    machine_.last_error = error_;
    state_.last_caught = error_;
    state_.caught.push_back(std::move(caught));
    pc_ = handler;
  }
  if (!operands.empty()) {
    const uint32_t last = end > 0 ? program[end - 1].statement : 0;
    return failure_outcome("module-ir-linked-operand-stack-invalid", last, false);
  }
  ExecutionOutcome outcome;
  outcome.value = std::move(returned);
  outcome.executed = static_cast<int32_t>(steps_);
  return outcome;
}

ExecutionOutcome located(std::string code, const Procedure* procedure) {
  ExecutionOutcome outcome;
  outcome.code = std::move(code);
  if (procedure != nullptr) outcome.line = static_cast<int32_t>(procedure->declaration_span.line);
  return outcome;
}

}  // namespace

bool machine_runs_opcode(uint8_t op) {
  return op <= opcode::last && op != opcode::static_enumeration_value &&
         op != opcode::indexed_generic;
}

ExecutionOutcome execute_method(const MethodCall& call) {
  if (call.module == nullptr || !call.module->ready)
    return located("module-ir-not-validated", nullptr);
  const Procedure* procedure = find_procedure_by_id(*call.module, call.method);
  if (procedure == nullptr) return located("procedure-not-found", nullptr);
  if (!procedure->lowered || procedure->bound_program.empty())
    return located("module-ir-program-unsupported", procedure);
  if (call.depth >= kMachineDepths) return located("call-depth-limit", procedure);
  if (call.argument_count > procedure->parameters.size()) {
    ExecutionOutcome outcome = located("parameters-mismatch", procedure);
    outcome.entry_signature = true;
    return outcome;
  }
  for (size_t i = call.argument_count; i < procedure->parameters.size(); ++i) {
    if (!procedure->parameters[i].has_default) {
      ExecutionOutcome outcome = located("parameters-mismatch", procedure);
      outcome.entry_signature = true;
      return outcome;
    }
  }
  DepthState& state = call.machine->depths[call.depth];
  const size_t slots = procedure->frame_slot_names.size();
  state.locals.assign(slots, RuntimeValue());
  state.assigned.assign(slots, 0);
  for (size_t i = 0; i < procedure->parameters.size(); ++i) {
    if (i >= slots) return located("module-ir-frame-layout-invalid", procedure);
    RuntimeValue value = i < call.argument_count ? call.arguments[i] : RuntimeValue();
    if (value.kind() == runtime_kind::none && value.value_kind() == value::kind::undefined &&
        procedure->parameters[i].has_default) {
      if (i >= procedure->parameter_defaults.size())
        return located("module-ir-frame-layout-invalid", procedure);
      value = procedure->parameter_defaults[i];
    }
    state.locals[i] = std::move(value);
  }
  const uint32_t outer_depth = call.machine->depth;
  call.machine->depth = call.depth;
  Activation activation(call, *procedure);
  ExecutionOutcome outcome = activation.run();
  call.machine->depth = outer_depth;
  if (outcome.code == "ok" && call.out_values != nullptr) {
    call.out_values->assign(call.arguments, call.arguments + call.argument_count);
    if (call.out_assigned != nullptr) call.out_assigned->assign(call.argument_count, 0);
    for (size_t i = 0; i < call.argument_count && i < procedure->parameters.size(); ++i) {
      if (procedure->parameters[i].by_value || !state.assigned[i]) continue;
      (*call.out_values)[i] = state.locals[i];
      if (call.out_assigned != nullptr) (*call.out_assigned)[i] = 1;
    }
  }
  return outcome;
}

}  // namespace pelmora77::module_ir
