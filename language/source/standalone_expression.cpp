// Standalone expression plans, their evaluation and the standalone call handler.
#include "language/source/standalone_expression.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/value/runtime/runtime_value_compare.h"
#include "language/ir/lazy_binding_metrics.h"
#include "language/source/executor.h"

namespace pelmora77::module {

namespace {

struct PlanCache {
  std::unordered_map<std::string, std::shared_ptr<const PreparedStandaloneExpression>> entries;
  uint32_t total = 0;
};

PlanCache& plan_cache() {
  thread_local PlanCache cache;
  return cache;
}

uint64_t estimate(const PreparedStandaloneExpression& e) {
  uint64_t size =
      84 + e.text.capacity() + 28ull * e.tokens.capacity() + 24ull * e.referenced_names.capacity();
  for (const SourceToken& token : e.tokens) size += token.text.capacity();
  for (const std::string& name : e.referenced_names) size += name.capacity();
  if (e.plan) size += 28 + 44ull * e.plan->nodes.capacity() + 8ull * e.plan->arguments.capacity();
  return size;
}

struct StandaloneHandler {
  IRuntimeContext* context = nullptr;
  SharedPreparedModule module;
  const ConstProcedureCaller* first_caller = nullptr;
  const LocalProcedureCaller* second_caller = nullptr;
  std::string* error = nullptr;
  NamedValueTable* locals = nullptr;
  NamedValueTable* module_variables = nullptr;

  bool fail(std::string code) {
    *error = std::move(code);
    return false;
  }

  bool write_back(const std::optional<std::string>& name, const RuntimeValue& value) {
    if (context) {
      RuntimeResponse response;
      context->write_value(response, *name, value);
      if (response.handled && !response.ok) return fail(response.code);
    }
    locals->slot_for(fold(*name)) = value;
    return true;
  }

  bool call(std::string_view name, std::vector<RuntimeValue>& arguments, const ArgumentNames& names,
            RuntimeValue& result) {
    if (second_caller && *second_caller) {
      std::vector<RuntimeValue> copy = arguments;
      ExecutionOutcome outcome = (*second_caller)(name, copy);
      if (outcome.code == "ok") {
        for (size_t i = 0; i < copy.size(); ++i) {
          if (i < arguments.size() && runtime_values_equal(copy[i], arguments[i], true)) continue;
          if (i >= names.size() || !names[i]) return fail("by-reference-argument-required");
          if (!write_back(names[i], copy[i])) return false;
        }
        result = std::move(outcome.value);
        return true;
      }
      if (outcome.code != "procedure-not-found") return fail(outcome.code);
    } else if (first_caller && *first_caller) {
      ExecutionOutcome outcome = (*first_caller)(name, arguments);
      if (outcome.code == "ok") {
        result = std::move(outcome.value);
        return true;
      }
      if (outcome.code != "procedure-not-found") return fail(outcome.code);
    } else if (module) {
      for (const bool use_index : {true, false}) {
        std::vector<RuntimeValue> by_reference;
        SourceExecution run;
        run.module = module.get();
        run.name = name;
        run.arguments = &arguments;
        run.context = context;
        run.depth = 1;
        run.by_reference = &by_reference;
        run.use_procedure_index = use_index;
        run.module_variables = module_variables;
        SourceProcedureResult outcome = execute_source_procedure(run);
        if (outcome.code == "procedure-not-found") continue;
        if (outcome.code != "ok") return fail(outcome.code);
        for (size_t i = 0; i < by_reference.size(); ++i) {
          if (i < names.size() && names[i]) {
            if (!write_back(names[i], by_reference[i])) return false;
            continue;
          }
          const bool same = i < arguments.size() && by_reference[i].kind() == arguments[i].kind() &&
                            by_reference[i].text() == arguments[i].text() &&
                            by_reference[i].integer() == arguments[i].integer();
          if (!same) return fail("by-reference-argument-required");
        }
        result = std::move(outcome.value);
        return true;
      }
    }
    if (!context) return fail("runtime-context-unavailable");
    RuntimeRequest request;
    request.name = std::string(name);
    request.member = std::string(name);
    request.arguments = arguments;
    RuntimeResponse response;
    context->call(response, request);
    if (!response.handled) return fail(std::string(kRuntimeContextUnhandled));
    if (!response.ok) return fail(response.code);
    for (size_t i = 0; i < response.out_arguments.size(); ++i) {
      if (!response.out_arguments[i]) continue;
      if (i >= names.size() || !names[i]) return fail("by-reference-argument-required");
      if (!write_back(names[i], *response.out_arguments[i])) return false;
    }
    result = std::move(response.value);
    return true;
  }
};

}  // namespace

std::shared_ptr<const PreparedStandaloneExpression> prepare_standalone_expression(
    std::string_view text) {
  PlanCache& cache = plan_cache();
  std::string key = "standalone-expression-plan/v1:";
  key.append(text);
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) {
    module_ir::record_lazy_binding_metric(module_ir::lazy_metric::standalone_plan_found);
    return it->second;
  }
  module_ir::record_lazy_binding_metric(module_ir::lazy_metric::standalone_plan_built);
  auto prepared = std::make_shared<PreparedStandaloneExpression>();
  prepared->text = std::string(text);
  prepared->tokens = tokenize_expression(text);
  uint64_t size = estimate(*prepared);
  if (size < kStandalonePlanBudget) {
    prepared->plan = ExpressionTreeBuilder::build(
        prepared->tokens, static_cast<uint32_t>(kStandalonePlanBudget - size), &prepared->failure);
    if (prepared->plan) {
      std::vector<int32_t> name_tokens;
      for (const ExpressionNode& node : prepared->plan->nodes)
        if (node.kind == node_kind::name && node.token >= 0) name_tokens.push_back(node.token);
      std::sort(name_tokens.begin(), name_tokens.end());
      std::unordered_set<std::string> seen;
      for (const int32_t t : name_tokens) {
        const std::string& folded = prepared->plan->folded[static_cast<size_t>(t)];
        if (!folded.empty() && seen.insert(folded).second)
          prepared->referenced_names.push_back(folded);
      }
    }
    size = estimate(*prepared);
    if (size <= kStandalonePlanBudget && prepared->plan)
      module_ir::record_lazy_binding_metric(module_ir::lazy_metric::standalone_plan_kept);
    if (size > kStandalonePlanBudget && prepared->plan) {
      // A plan that does not fit is dropped; the parse failure is still known from the tokens.
      prepared->plan.reset();
      prepared->failure = {};
      prepared->parses_without_plan =
          ExpressionTreeBuilder::build(prepared->tokens, kUnlimitedTreeBudget, &prepared->failure)
              .has_value();
      size = estimate(*prepared);
    } else if (!prepared->plan) {
      // The budget may have been what refused the plan: only a parse of its own tells.
      prepared->failure = {};
      prepared->parses_without_plan =
          ExpressionTreeBuilder::build(prepared->tokens, kUnlimitedTreeBudget, &prepared->failure)
              .has_value();
    }
  } else {
    prepared->parses_without_plan =
        ExpressionTreeBuilder::build(prepared->tokens, kUnlimitedTreeBudget, &prepared->failure)
            .has_value();
  }
  prepared->estimated_size = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
  std::shared_ptr<const PreparedStandaloneExpression> shared = prepared;
  if (size > kStandalonePlanBudget) return shared;
  const uint32_t room =
      cache.total > kStandalonePlanBudget ? 0 : kStandalonePlanBudget - cache.total;
  if (cache.entries.size() >= kStandalonePlanEntries || room < size) {
    cache.entries.clear();
    cache.total = 0;
  }
  cache.entries.emplace(std::move(key), shared);
  cache.total += static_cast<uint32_t>(size);
  return shared;
}

size_t standalone_plan_cache_size() { return plan_cache().entries.size(); }

std::vector<std::string> free_expression_names(std::string_view text) {
  const auto prepared = prepare_standalone_expression(text);
  const std::vector<SourceToken>& tokens = prepared->tokens;
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != token_kind::identifier || tokens[i].text == "?") continue;
    if (i > 0 && tokens[i - 1].kind == token_kind::dot) continue;
    if (i + 1 < tokens.size() && tokens[i + 1].kind == token_kind::open_paren) continue;
    if (operator_word(tokens[i]) != 0) continue;
    std::string folded = fold(tokens[i].text);
    if (!folded.empty() && seen.insert(folded).second) names.push_back(std::move(folded));
  }
  return names;
}

ExecutionOutcome evaluate_source_expression(std::string_view expression,
                                            std::optional<std::string_view> module_text,
                                            const ConstProcedureCaller* first_caller,
                                            const LocalProcedureCaller* second_caller,
                                            const ValueResolver* resolver, IRuntimeContext* context,
                                            const NamedValues& named_values,
                                            size_t module_variable_count) {
  NamedValueTable module_variables;
  NamedValueTable locals;
  for (size_t i = 0; i < named_values.size(); ++i) {
    const std::string folded = fold(named_values[i].first);
    if (folded.empty()) continue;
    if (i < module_variable_count) {
      module_variables.add(folded, named_values[i].second);
    } else {
      locals.slot_for(folded) = named_values[i].second;
    }
  }
  std::string error;
  StandaloneHandler handler;
  handler.context = context;
  if (module_text) handler.module = prepare_text_module(*module_text);
  handler.first_caller = first_caller;
  handler.second_caller = second_caller;
  handler.error = &error;
  handler.locals = &locals;
  handler.module_variables = &module_variables;
  const SourceCallHandler call = [&handler](bool, std::string_view name,
                                            std::vector<RuntimeValue>& arguments,
                                            const ArgumentNames& names, RuntimeValue& result) {
    return handler.call(name, arguments, names, result);
  };
  const auto prepared = prepare_standalone_expression(expression);
  ExpressionCursor cursor;
  cursor.locals = &locals;
  cursor.call_handler = &call;
  cursor.resolver = resolver;
  cursor.context = context;
  cursor.error = &error;
  cursor.nested = true;
  ExecutionOutcome outcome;
  outcome.line = 1;
  outcome.line_flag = 1;
  RuntimeValue value;
  // A valid expression too large for a plan is parsed for this evaluation alone.
  std::optional<ExpressionTree> own_tree;
  if (!prepared->plan && prepared->parses_without_plan) {
    module_ir::record_lazy_binding_metric(module_ir::lazy_metric::evaluation_without_plan);
    own_tree = ExpressionTreeBuilder::build(prepared->tokens, kUnlimitedTreeBudget, nullptr);
  }
  const std::optional<ExpressionTree>& tree = prepared->plan ? prepared->plan : own_tree;
  if (evaluate_prepared(cursor, prepared->tokens, tree, prepared->failure, value)) {
    outcome.value = std::move(value);
    outcome.executed = 1;
    return outcome;
  }
  outcome.code = error.empty() ? "expression-failed" : error;
  return outcome;
}

ExecutionOutcome evaluate_expression_with_locals(std::string_view expression,
                                                 std::optional<std::string_view> module_text,
                                                 const ValueResolver& resolver,
                                                 IRuntimeContext* context,
                                                 const NamedValues& named_values,
                                                 size_t module_variable_count) {
  return evaluate_source_expression(expression, module_text, nullptr, nullptr,
                                    resolver ? &resolver : nullptr, context, named_values,
                                    module_variable_count);
}

ExecutionOutcome evaluate_expression_in_context(std::string_view expression,
                                                const LocalProcedureCaller* caller,
                                                const ValueResolver* resolver,
                                                IRuntimeContext* context,
                                                const NamedValues& named_values) {
  return evaluate_source_expression(expression, std::nullopt, nullptr, caller, resolver, context,
                                    named_values, 0);
}

ExecutionOutcome evaluate_expression_in_context_const_args(std::string_view expression,
                                                           const ConstProcedureCaller* caller,
                                                           const ValueResolver* resolver,
                                                           IRuntimeContext* context,
                                                           const NamedValues& named_values) {
  return evaluate_source_expression(expression, std::nullopt, caller, nullptr, resolver, context,
                                    named_values, 0);
}

}  // namespace pelmora77::module
