// Standalone expressions of forms and the shell (conditions, attribute expressions): each
// distinct text is tokenized and parsed once into a per-thread plan cache (at most 512 plans and
// 256 KiB of estimated bytes; a full cache is emptied before the next insertion), and evaluated
// with optional locals, module variables, a module text whose procedures the expression may
// call, the host's two procedure callers, a value resolver and a runtime context.
//
// Calls by name try, in order, the host's callers, the procedures of the module text and the
// runtime context; no built-in functions are answered here and no lexical snapshot is asked.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/source/evaluator.h"
#include "language/source/source_module_program.h"

namespace pelmora77::module {

inline constexpr uint32_t kStandalonePlanBudget = 0x40000;
inline constexpr size_t kStandalonePlanEntries = 512;

struct PreparedStandaloneExpression {
  std::string text;
  std::vector<SourceToken> tokens;
  std::optional<ExpressionTree> plan;
  TreeBuildFailure failure;
  // The tokens parse even though no plan was kept (too large for the cache's budget): such an
  // expression is parsed again at each evaluation.
  bool parses_without_plan = false;
  std::vector<std::string> referenced_names;
  uint32_t estimated_size = 0;
  bool has_plan() const { return plan.has_value(); }
};

std::shared_ptr<const PreparedStandaloneExpression> prepare_standalone_expression(
    std::string_view text);
size_t standalone_plan_cache_size();
// The folded names of the variables an expression reads, in order, each once.
std::vector<std::string> free_expression_names(std::string_view text);

// The host's entry to the procedures of its own module: {code, returned value}. The const
// caller sees the arguments read-only; the other may change them (by-reference results).
using ConstProcedureCaller =
    std::function<ExecutionOutcome(std::string_view name, const std::vector<RuntimeValue>&)>;
using LocalProcedureCaller =
    std::function<ExecutionOutcome(std::string_view name, std::vector<RuntimeValue>&)>;

using NamedValues = std::vector<std::pair<std::string, RuntimeValue>>;

ExecutionOutcome evaluate_source_expression(std::string_view expression,
                                            std::optional<std::string_view> module_text,
                                            const ConstProcedureCaller* first_caller,
                                            const LocalProcedureCaller* second_caller,
                                            const ValueResolver* resolver, IRuntimeContext* context,
                                            const NamedValues& named_values,
                                            size_t module_variable_count);

// The same entry with fewer parts, for the hosts that have them:
// - without procedure callers; the resolver is passed only when it holds a function;
ExecutionOutcome evaluate_expression_with_locals(std::string_view expression,
                                                 std::optional<std::string_view> module_text,
                                                 const ValueResolver& resolver,
                                                 IRuntimeContext* context,
                                                 const NamedValues& named_values,
                                                 size_t module_variable_count);
// - without module text, the host's caller that may change the arguments;
ExecutionOutcome evaluate_expression_in_context(std::string_view expression,
                                                const LocalProcedureCaller* caller,
                                                const ValueResolver* resolver,
                                                IRuntimeContext* context,
                                                const NamedValues& named_values);
// - without module text, the host's caller that sees the arguments read-only.
ExecutionOutcome evaluate_expression_in_context_const_args(std::string_view expression,
                                                           const ConstProcedureCaller* caller,
                                                           const ValueResolver* resolver,
                                                           IRuntimeContext* context,
                                                           const NamedValues& named_values);

}  // namespace pelmora77::module
