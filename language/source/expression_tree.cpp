// Recursive-descent builder of expression trees and the parse error texts.
#include "language/source/expression_tree.h"

#include <algorithm>
#include <unordered_set>

#include "core/value/numbers/integer_text.h"
#include "language/source/named_value_table.h"

namespace pelmora77::module {

namespace {

struct TreeStep {
  int32_t node = -1;
  bool plain_name = false;
  bool ok = false;
};

class Builder {
 public:
  explicit Builder(const std::vector<SourceToken>& tokens) : tokens_(tokens) {}

  ExpressionTree tree;
  int32_t cursor = 0;
  int32_t failed_at = -1;

  TreeStep build_or() { return build_binary_words(1); }

 private:
  const SourceToken& token() const { return tokens_[static_cast<size_t>(cursor)]; }
  int32_t kind() const { return token().kind; }
  TreeStep fail() {
    if (failed_at < 0) failed_at = cursor;
    return {};
  }
  int32_t append(ExpressionNode node) {
    tree.nodes.push_back(node);
    return static_cast<int32_t>(tree.nodes.size() - 1);
  }
  int32_t first_of(int32_t node) const { return tree.nodes[static_cast<size_t>(node)].first_token; }

  // level 1: ИЛИ over И; level 2: И over comparisons.
  TreeStep build_binary_words(int level) {
    TreeStep left = level == 1 ? build_binary_words(2) : build_comparison();
    if (!left.ok) return left;
    while (kind() == token_kind::identifier && operator_word(token()) == level) {
      const int32_t op = cursor++;
      TreeStep right = level == 1 ? build_binary_words(2) : build_comparison();
      if (!right.ok) return right;
      ExpressionNode node;
      node.kind = level == 1 ? node_kind::logical_or : node_kind::logical_and;
      node.token = op;
      node.first = left.node;
      node.second = right.node;
      node.first_token = first_of(left.node);
      node.end_token = cursor;
      left = {append(node), false, true};
    }
    return left;
  }

  TreeStep build_comparison() {
    TreeStep left = build_additive();
    if (!left.ok) return left;
    while (kind() >= token_kind::less && kind() <= token_kind::greater) {
      const int32_t op = cursor++;
      TreeStep right = build_additive();
      if (!right.ok) return right;
      left =
          binary(static_cast<uint8_t>(tokens_[static_cast<size_t>(op)].kind + 1), op, left, right);
    }
    return left;
  }

  TreeStep build_additive() {
    TreeStep left = build_multiplicative();
    if (!left.ok) return left;
    while (kind() == token_kind::plus || kind() == token_kind::minus) {
      const int32_t op = cursor++;
      TreeStep right = build_multiplicative();
      if (!right.ok) return right;
      left = binary(tokens_[static_cast<size_t>(op)].kind == token_kind::plus ? node_kind::add
                                                                              : node_kind::subtract,
                    op, left, right);
    }
    return left;
  }

  TreeStep build_multiplicative() {
    TreeStep left = build_unary();
    if (!left.ok) return left;
    while (kind() == token_kind::multiply || kind() == token_kind::divide ||
           kind() == token_kind::remainder) {
      const int32_t op = cursor++;
      TreeStep right = build_unary();
      if (!right.ok) return right;
      left = binary(
          static_cast<uint8_t>(node_kind::multiply +
                               (tokens_[static_cast<size_t>(op)].kind - token_kind::multiply)),
          op, left, right);
    }
    return left;
  }

  TreeStep binary(uint8_t node_kind_code, int32_t op, const TreeStep& left, const TreeStep& right) {
    ExpressionNode node;
    node.kind = node_kind_code;
    node.token = op;
    node.first = left.node;
    node.second = right.node;
    node.first_token = first_of(left.node);
    node.end_token = cursor;
    return {append(node), false, true};
  }

  TreeStep build_unary() {
    const int32_t start = cursor;
    if (kind() == token_kind::plus) {
      ++cursor;
      TreeStep operand = build_unary();
      operand.plain_name = false;
      return operand;
    }
    const bool is_not = kind() == token_kind::identifier && operator_word(token()) == 3;
    if (kind() == token_kind::minus || is_not) {
      ++cursor;
      TreeStep operand = build_unary();
      if (!operand.ok) return operand;
      ExpressionNode node;
      node.kind = is_not ? node_kind::logical_not : node_kind::negate;
      node.token = start;
      node.first = operand.node;
      node.first_token = start;
      node.end_token = cursor;
      return {append(node), false, true};
    }
    if (kind() == token_kind::number || kind() == token_kind::string ||
        kind() == token_kind::date) {
      ExpressionNode node;
      node.kind = static_cast<uint8_t>(kind());
      node.token = start;
      node.first_token = start;
      node.end_token = ++cursor;
      return {append(node), false, true};
    }
    if (kind() == token_kind::open_paren) {
      ++cursor;
      TreeStep inner = build_or();
      if (!inner.ok) return inner;
      if (kind() != token_kind::close_paren) return fail();
      ++cursor;
      inner.plain_name = false;
      return inner;
    }
    if (kind() == token_kind::identifier) return build_name();
    return fail();
  }

  TreeStep build_name() {
    const int32_t head = cursor++;
    TreeStep current;
    const bool has_arguments = kind() == token_kind::open_paren;
    if (has_arguments && tokens_[static_cast<size_t>(head)].text == "?") {
      ++cursor;
      TreeStep condition = build_or();
      if (!condition.ok) return condition;
      if (kind() != token_kind::comma) return fail();
      const int32_t comma = cursor++;
      TreeStep when_true = build_or();
      if (!when_true.ok) return when_true;
      if (kind() != token_kind::comma) return fail();
      ++cursor;
      TreeStep when_false = build_or();
      if (!when_false.ok) return when_false;
      if (kind() != token_kind::close_paren) return fail();
      ++cursor;
      ExpressionNode node;
      node.kind = node_kind::conditional;
      node.token = comma;
      node.first = condition.node;
      node.second = when_true.node;
      node.third = when_false.node;
      node.head_token = head;
      node.first_token = head;
      node.end_token = cursor;
      current = {append(node), false, true};
    } else if (has_arguments) {
      ExpressionNode node;
      node.kind = node_kind::call;
      node.token = head;
      node.head_token = head;
      node.first_token = head;
      if (!build_arguments(node)) return fail();
      node.end_token = cursor;
      current = {append(node), false, true};
    } else {
      ExpressionNode node;
      node.kind = node_kind::name;
      node.token = head;
      node.head_token = head;
      node.first_token = head;
      node.end_token = cursor;
      current = {append(node), true, true};
    }
    const bool head_plain = current.plain_name;
    bool first_member = true;
    while (kind() == token_kind::dot) {
      ++cursor;
      if (kind() != token_kind::identifier) return fail();
      ExpressionNode node;
      node.kind = node_kind::member;
      node.token = cursor++;
      node.first = current.node;
      node.head_token = head;
      node.receiver_token = first_member && head_plain ? head : -1;
      node.first_token = head;
      if (kind() == token_kind::open_paren && !build_arguments(node)) return fail();
      node.end_token = cursor;
      current = {append(node), false, true};
      first_member = false;
    }
    return current;
  }

  // After the name: "(" arguments ")".
  bool build_arguments(ExpressionNode& node) {
    ++cursor;  // "("
    std::vector<ArgumentEntry> entries;
    if (kind() == token_kind::close_paren) {
      ++cursor;
      node.first_argument = static_cast<int32_t>(tree.arguments.size());
      node.argument_count = 0;
      return true;
    }
    for (;;) {
      if (kind() == token_kind::comma) {
        entries.push_back({});
        ++cursor;
        if (kind() == token_kind::close_paren) {
          entries.push_back({});
          ++cursor;
          break;
        }
        continue;
      }
      const int32_t argument_start = cursor;
      TreeStep argument = build_or();
      if (!argument.ok) return false;
      entries.push_back({argument.node, argument.plain_name ? argument_start : -1});
      if (kind() == token_kind::close_paren) {
        ++cursor;
        break;
      }
      if (kind() != token_kind::comma) {
        if (failed_at < 0) failed_at = cursor;
        return false;
      }
      ++cursor;
      if (kind() == token_kind::close_paren) {
        entries.push_back({});
        ++cursor;
        break;
      }
    }
    node.first_argument = static_cast<int32_t>(tree.arguments.size());
    node.argument_count = static_cast<int32_t>(entries.size());
    tree.arguments.insert(tree.arguments.end(), entries.begin(), entries.end());
    return true;
  }

  const std::vector<SourceToken>& tokens_;
};

std::string token_text_at(const std::vector<SourceToken>& tokens, int64_t& index) {
  if (tokens.empty()) {
    index = 0;
    return {};
  }
  if (index < 0 || index >= static_cast<int64_t>(tokens.size()))
    index = static_cast<int64_t>(tokens.size()) - 1;
  return tokens[static_cast<size_t>(index)].text;
}

}  // namespace

int operator_word(const SourceToken& token) {
  const std::string& t = token.text;
  if (t == "ИЛИ" || t == "или") return 1;
  if (t == "И" || t == "и") return 2;
  if (t == "НЕ" || t == "не") return 3;
  if (t.size() > 6) return 0;
  const std::string folded = fold(t);
  if (folded == "или" || folded == "or") return 1;
  if (folded == "и" || folded == "and") return 2;
  if (folded == "не" || folded == "not") return 3;
  return 0;
}

std::optional<ExpressionTree> ExpressionTreeBuilder::build(const std::vector<SourceToken>& tokens,
                                                           uint32_t byte_budget,
                                                           TreeBuildFailure* failure) {
  if (tokens.empty() || tokens.back().kind != token_kind::end) return std::nullopt;
  const uint64_t needed = 52ull * tokens.size() + 28;
  if (byte_budget != kUnlimitedTreeBudget && byte_budget < needed) return std::nullopt;
  Builder builder(tokens);
  builder.tree.nodes.reserve(tokens.size());
  builder.tree.arguments.reserve(tokens.size());
  const TreeStep root = builder.build_or();
  if (!root.ok) {
    if (failure) *failure = {builder.failed_at < 0 ? builder.cursor : builder.failed_at, false};
    return std::nullopt;
  }
  if (tokens[static_cast<size_t>(builder.cursor)].kind != token_kind::end) {
    if (failure) *failure = {builder.cursor, true};
    return std::nullopt;
  }
  ExpressionTree tree = std::move(builder.tree);
  tree.root = root.node;
  tree.folded.resize(tokens.size());
  tree.hashes.resize(tokens.size());
  tree.slot_hints.assign(tokens.size(), SlotHint());
  tree.literals.resize(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == token_kind::string)
      tree.literals[i] = RuntimeValue::from_text(tokens[i].text);
    if (tokens[i].kind == token_kind::number && tokens[i].text.find('.') == std::string::npos) {
      if (const std::optional<int64_t> n = value::parse_int64_exact(tokens[i].text))
        tree.literals[i] = RuntimeValue::from_integer(*n);
    }
    if (tokens[i].kind != token_kind::identifier) continue;
    const std::string& word = tokens[i].text;
    if (word == "Истина" || word == "истина") tree.literals[i] = RuntimeValue::from_boolean(true);
    if (word == "Ложь" || word == "ложь") tree.literals[i] = RuntimeValue::from_boolean(false);
    tree.folded[i] = fold(tokens[i].text);
    tree.hashes[i] = fnv1a32(tree.folded[i]);
  }
  return tree;
}

std::string parser_failed_text(const std::vector<SourceToken>& tokens, int64_t index) {
  const std::string text = token_text_at(tokens, index);
  const int32_t kind = tokens.empty() ? token_kind::end : tokens[static_cast<size_t>(index)].kind;
  return "expression-parser-failed:token=" + text + ";kind=" + std::to_string(kind) +
         ";position=" + std::to_string(index);
}

std::string parser_trailing_text(const std::vector<SourceToken>& tokens, int64_t index) {
  const std::string text = token_text_at(tokens, index);
  return "expression-parser-trailing-token:token=" + text + ";position=" + std::to_string(index);
}

std::optional<std::vector<std::string>> prepare_action_locals(std::string_view text) {
  const std::vector<SourceToken> tokens = tokenize_expression(text);
  const std::optional<ExpressionTree> tree = ExpressionTreeBuilder::build(tokens);
  if (!tree) return std::nullopt;
  std::vector<int32_t> name_tokens;
  for (const ExpressionNode& node : tree->nodes) {
    if (node.kind == node_kind::name && node.token >= 0) name_tokens.push_back(node.token);
  }
  std::sort(name_tokens.begin(), name_tokens.end());
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const int32_t t : name_tokens) {
    const std::string& folded = tree->folded[static_cast<size_t>(t)];
    if (!folded.empty() && seen.insert(folded).second) names.push_back(folded);
  }
  return names;
}

}  // namespace pelmora77::module
