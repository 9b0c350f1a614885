// The prepared form of one expression: a flat array of nodes built once from its tokens by a
// recursive-descent parser of the expression grammar, evaluated many times without re-parsing.
//
// Grammar, loosest first: ИЛИ, И, comparisons (left-associative, so a < b < c is (a < b) < c),
// "+" "-", "*" "/" "%", unary ("-", НЕ, "+" which leaves no node), operands (literals, "(" or ")",
// names, calls, member chains, the conditional ?(c, a, b)).
//
// Promises: a failed build gives no tree and tells where the parse stopped, so that the caller
// can report the parse error of that token; building never throws for bad input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/runtime/runtime_value.h"
#include "language/source/lexer.h"
#include "language/source/named_value_table.h"

namespace pelmora77::module {

namespace node_kind {
inline constexpr uint8_t number = 0;
inline constexpr uint8_t string = 1;
inline constexpr uint8_t date = 2;
inline constexpr uint8_t name = 3;
inline constexpr uint8_t call = 4;
inline constexpr uint8_t member = 5;
inline constexpr uint8_t negate = 6;
inline constexpr uint8_t logical_not = 7;
inline constexpr uint8_t logical_or = 8;
inline constexpr uint8_t logical_and = 9;
inline constexpr uint8_t less = 10;  // ... 15 ">": token kind + 1
inline constexpr uint8_t add = 16;
inline constexpr uint8_t subtract = 17;
inline constexpr uint8_t multiply = 18;
inline constexpr uint8_t divide = 19;
inline constexpr uint8_t remainder = 20;
inline constexpr uint8_t conditional = 21;
}  // namespace node_kind

struct ExpressionNode {
  uint8_t kind = 0;
  int32_t token = -1;
  int32_t first = -1;
  int32_t second = -1;
  int32_t third = -1;
  int32_t first_argument = -1;
  int32_t argument_count = 0;
  int32_t head_token = -1;
  int32_t receiver_token = -1;
  int32_t first_token = -1;
  int32_t end_token = -1;
};

struct ArgumentEntry {
  int32_t node = -1;        // -1: omitted
  int32_t name_token = -1;  // the argument's token when it is a single plain name
};

struct ExpressionTree {
  std::vector<ExpressionNode> nodes;
  std::vector<ArgumentEntry> arguments;
  int32_t root = -1;
  // Folded text and hash of each identifier token (empty for other tokens), so that evaluation
  // finds names without folding them again.
  std::vector<std::string> folded;
  std::vector<uint32_t> hashes;
  // The local slot where each name was found last (a hint only: checked on every use).
  mutable std::vector<SlotHint> slot_hints;
  // The value of each number and string literal token and of the words Истина and Ложь, made
  // once.
  std::vector<std::optional<RuntimeValue>> literals;
};

// Where a build stopped: the token index and whether the expression parsed but tokens remain.
struct TreeBuildFailure {
  int32_t index = 0;
  bool trailing = false;
};

inline constexpr uint32_t kUnlimitedTreeBudget = 0xFFFFFFFFu;

class ExpressionTreeBuilder {
 public:
  // No tree when the budget is below 52 bytes per token + 28, or the tokens do not parse.
  static std::optional<ExpressionTree> build(const std::vector<SourceToken>& tokens,
                                             uint32_t byte_budget = kUnlimitedTreeBudget,
                                             TreeBuildFailure* failure = nullptr);
};

// The operator word a token is: 1 ИЛИ, 2 И, 3 НЕ, 0 none.
int operator_word(const SourceToken& token);

// The parse error texts of an expression cursor.
std::string parser_failed_text(const std::vector<SourceToken>& tokens, int64_t index);
std::string parser_trailing_text(const std::vector<SourceToken>& tokens, int64_t index);

// The folded names of the plain-name nodes of an expression, each once, in order.
std::optional<std::vector<std::string>> prepare_action_locals(std::string_view text);

}  // namespace pelmora77::module
