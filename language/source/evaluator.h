// The expression evaluator of the source interpreter: every operator with its type rules, the
// literals, names (locals, the host's resolver, the runtime context), array elements, calls
// through the host's call handler, member calls through the runtime context, the conditional
// ?(c, a, b) and short-circuiting ИЛИ/И.
//
// Numbers are exact decimals: two integers add, subtract, multiply and take remainders in 64
// bits, "/" always divides exactly in decimal (7 / 2 is 3.5), and everything else goes through
// core's decimal arithmetic, so 0.1 + 0.2 equals 0.3.
//
// Promises: an evaluation reports failure by returning false with a kebab-case code in the
// caller's error text (some failures leave it empty; the caller then reports the parse-failure
// text at `error_position`); nothing throws; values already written back by calls stay.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_call.h"
#include "language/source/expression_tree.h"
#include "language/source/named_value_table.h"

namespace pelmora77::module {

using ArgumentNames = std::vector<std::optional<std::string>>;

// (found as a local, name as written, arguments, argument names, result) -> ok.
using SourceCallHandler = std::function<bool(bool, std::string_view, std::vector<RuntimeValue>&,
                                             const ArgumentNames&, RuntimeValue&)>;
using ValueResolver = std::function<std::optional<RuntimeValue>(std::string_view folded_name)>;
using SnapshotSupplier =
    std::function<void(RuntimeRequest&, const std::vector<std::string>& requested_names)>;

// Derived readings of values.
std::optional<bool> try_get_boolean(const RuntimeValue& value);
bool to_decimal(const RuntimeValue& value, value::Decimal& out);
bool to_decimal_lenient(const RuntimeValue& value, value::Decimal& out);
std::optional<int64_t> to_integer_index(const RuntimeValue& value);
bool read_date_operand(const RuntimeValue& value, value::V7Date& out);
bool is_text_like_value(const RuntimeValue& value);
// False when the two cannot be compared.
bool values_equal(const RuntimeValue& left, const RuntimeValue& right, bool& equal);
// A decimal result: whole 64-bit numbers become integers, others keep their decimal text.
RuntimeValue make_number_runtime_value(const value::Decimal& number);
RuntimeValue make_date_runtime_value(const value::V7Date& date);

class ExpressionCursor {
 public:
  const std::vector<SourceToken>* tokens = nullptr;
  NamedValueTable* locals = nullptr;
  const SourceCallHandler* call_handler = nullptr;
  const ValueResolver* resolver = nullptr;
  IRuntimeContext* context = nullptr;
  std::string* error = nullptr;
  const std::unordered_set<std::string>* known_names = nullptr;
  const SnapshotSupplier* snapshot_supplier = nullptr;
  std::unordered_set<std::string>* assigned_names = nullptr;
  std::unordered_map<std::string, bool>* read_cache = nullptr;
  bool nested = false;
  int32_t error_position = 0;

  bool evaluate_tree(const ExpressionTree& tree, RuntimeValue& result);
  bool evaluate_node(const ExpressionTree& tree, int32_t node, RuntimeValue& result, bool receiver,
                     bool* resolved);

  bool apply_comparison(int32_t op, RuntimeValue& left, const RuntimeValue& right);
  bool apply_additive(int32_t op, RuntimeValue& left, const RuntimeValue& right);
  bool apply_multiplicative(int32_t op, RuntimeValue& left, const RuntimeValue& right);
  bool evaluate_literal(const SourceToken& token, RuntimeValue& result);
  bool resolve_name(std::string_view name, std::string_view folded, uint32_t hash, bool is_call,
                    bool is_receiver, std::vector<RuntimeValue>* arguments,
                    const ArgumentNames* argument_names, RuntimeValue& result, bool* resolved);
  bool call_member(RuntimeValue& receiver, std::string_view head_name, std::string_view member,
                   std::vector<RuntimeValue>& arguments, const ArgumentNames& argument_names,
                   std::optional<std::string_view> receiver_name, bool nested_call,
                   bool receiver_resolved);
  std::optional<std::string> text_for_concatenation(const RuntimeValue& value);

 private:
  bool fail(std::string_view code);
  bool join_texts(RuntimeValue& left, const RuntimeValue& right);
  const RuntimeValue* peek_operand(const ExpressionTree& tree, int32_t index) const;
  bool try_integer(const ExpressionTree& tree, int32_t index, int64_t& out) const;
  bool try_condition(const ExpressionTree& tree, int32_t index, bool& out) const;

  bool integer_attempted_ = false;
  bool evaluate_arguments(const ExpressionTree& tree, const ExpressionNode& node,
                          std::vector<RuntimeValue>& values, ArgumentNames& names);
};

// Evaluates a whole expression with a cursor prepared by the caller; parse errors and failures
// without a code get the parser's texts.
bool evaluate_prepared(ExpressionCursor& cursor, const std::vector<SourceToken>& tokens,
                       const std::optional<ExpressionTree>& tree, const TreeBuildFailure& failure,
                       RuntimeValue& result);

}  // namespace pelmora77::module
