#include "language/ir/module_compiler.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_set>

#include "core/text/lower_hex.h"
#include "core/text/text.h"
#include "language/ir/ir_format.h"
#include "language/ir/ir_writer.h"
#include "language/source/prepared_module.h"
#include "platform/sha256.h"

namespace pelmora77::module_ir {

namespace {

using module::SourceToken;

// A construct the lowering does not cover: the procedure is written as not lowered.
struct NotLowered {};
// A header that declares nothing («Процедура Имя» alone): the source engine never finds it.
struct NoHeader {};
// A procedure the source engine refuses as soon as it is called, with this code.
struct RefusedAtEntry {
  std::string code;
};
// Text no compiler could accept: the run fails with the message.
struct CompileFailure {
  std::string message;
};

std::string clean(std::string_view statement) {
  return module::trim_blanks(module::drop_semicolon(module::source_line(statement)));
}

bool keyword(std::string_view statement, std::string_view word) {
  return module::is_keyword_statement(statement, word);
}

bool ends_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  if (module::fold(text.substr(text.size() - word.size())) != module::fold(word)) return false;
  if (text.size() == word.size()) return true;
  const char before = text[text.size() - word.size() - 1];
  return before == ' ' || before == '\t' || before == ')';
}

std::string_view after_word(std::string_view text, std::string_view word) {
  return module::trim_blanks_view(text.substr(word.size()));
}

// The position of a keyword that stands as a word of its own outside string literals, or npos.
// Folding keeps byte lengths, so positions in the folded text are positions in the text.
size_t find_word(std::string_view text, std::string_view word) {
  const std::string folded = module::fold(text);
  const std::string target = module::fold(word);
  bool quoted = false;
  for (size_t i = 0; i + target.size() <= folded.size(); ++i) {
    if (folded[i] == '"') quoted = !quoted;
    if (quoted || folded.compare(i, target.size(), target) != 0) continue;
    const bool starts =
        i == 0 || folded[i - 1] == ' ' || folded[i - 1] == '\t' || folded[i - 1] == ')';
    const size_t after = i + target.size();
    const bool ends = after == folded.size() || folded[after] == ' ' || folded[after] == '\t';
    if (starts && ends) return i;
  }
  return std::string_view::npos;
}

// «А[10]» declares the elements «А[0]» … «А[10]», one slot each, as the source engine keeps
// them; the bound is a whole number from 1 to 1024.
std::vector<std::string> declared_names(const std::string& item) {
  const size_t bracket = item.find('[');
  const std::string base = module::trim_blanks(std::string_view(item).substr(0, bracket));
  if (bracket == std::string::npos) return {base};
  const std::string bound_text =
      module::trim_blanks(std::string_view(item).substr(bracket + 1, item.size() - bracket - 2));
  if (item.back() != ']' || bound_text.empty() || bound_text.size() > 4 ||
      bound_text.find_first_not_of("0123456789") != std::string::npos)
    throw CompileFailure{"an array bound is not a number from 1 to 1024: " + item};
  const int bound = std::stoi(bound_text);
  if (bound < 1 || bound > 1024)
    throw CompileFailure{"an array bound is not a number from 1 to 1024: " + item};
  std::vector<std::string> names;
  for (int k = 0; k <= bound; ++k) names.push_back(base + "[" + std::to_string(k) + "]");
  return names;
}

// Splits at top-level commas (outside quotes, brackets and parentheses).
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> parts;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(module::trim_blanks(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  const std::string last = module::trim_blanks(text.substr(start));
  if (!last.empty() || !parts.empty()) parts.push_back(last);
  return parts;
}

// The first 40 bytes of a text, every byte outside printable ASCII shown as "?".
std::string printable_prefix(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c > 0x7E ? '?' : static_cast<char>(c);
  }
  return out;
}

// Lowers the expressions of one procedure into its node list.
class ExpressionLowering {
 public:
  explicit ExpressionLowering(Procedure& procedure) : procedure_(procedure) {}

  bool needs_version_9 = false;

  // Text that does not parse fails when the statement runs, with the parser's text, the way the
  // source engine fails it (a try block catches it).
  uint32_t lower_text(std::string_view text) {
    const module::SharedExpression expression = module::make_cached_expression(text);
    if (!expression->tree) {
      const module::TreeBuildFailure& failure = expression->failure;
      std::string code = failure.trailing
                             ? module::parser_trailing_text(expression->tokens, failure.index)
                             : module::parser_failed_text(expression->tokens, failure.index);
      code += ";expr=" + printable_prefix(module::trim_blanks(expression->text));
      return node(ir_node::call, std::string(kRaiseCallName), {node(ir_node::string, code)});
    }
    return lower(*expression, expression->tree->root);
  }

  uint32_t node(uint8_t kind, std::string text = {}, std::vector<uint32_t> children = {}) {
    ExpressionNode node;
    node.kind = kind;
    node.text = std::move(text);
    node.children = std::move(children);
    procedure_.nodes.push_back(std::move(node));
    return static_cast<uint32_t>(procedure_.nodes.size() - 1);
  }

  // An identifier, or the indexed read of an element name such as «Список[И + 1]».
  uint32_t name(const std::string& text) {
    if (module::fold(text) == module::fold("Неопределено") || module::fold(text) == "undefined")
      return node(ir_node::undefined);
    const size_t bracket = text.find('[');
    if (bracket == std::string::npos || text.back() != ']') return node(ir_node::identifier, text);
    const uint32_t array = node(ir_node::identifier, text.substr(0, bracket));
    const uint32_t index = lower_text(text.substr(bracket + 1, text.size() - bracket - 2));
    return node(ir_node::indexed_read, {}, {array, index});
  }

 private:
  std::vector<uint32_t> arguments(const module::CachedExpression& e,
                                  const module::ExpressionNode& n) {
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < n.argument_count; ++i) {
      const module::ArgumentEntry& entry =
          e.tree->arguments[static_cast<size_t>(n.first_argument + i)];
      out.push_back(entry.node < 0 ? node(ir_node::undefined) : lower(e, entry.node));
    }
    return out;
  }

  uint32_t lower(const module::CachedExpression& e, int32_t index) {
    namespace nk = module::node_kind;
    const module::ExpressionNode& n = e.tree->nodes[static_cast<size_t>(index)];
    const std::string token = n.token >= 0 ? e.tokens[static_cast<size_t>(n.token)].text : "";
    switch (n.kind) {
      case nk::number:
        return node(ir_node::number, token);
      case nk::string:
        return node(ir_node::string, token);
      case nk::date:
        return node(ir_node::call, std::string(kDateLiteralName), {node(ir_node::string, token)});
      case nk::name:
        return name(token);
      case nk::call:
        return node(ir_node::call, token, arguments(e, n));
      case nk::member: {
        std::vector<uint32_t> children{lower(e, n.first)};
        if (n.first_argument < 0) return node(ir_node::member_read, token, children);
        for (const uint32_t argument : arguments(e, n)) children.push_back(argument);
        return node(ir_node::member_call, token, children);
      }
      case nk::negate:
        return node(ir_node::negate, {}, {lower(e, n.first)});
      case nk::logical_not:
        return node(ir_node::logical_not, {}, {lower(e, n.first)});
      case nk::conditional: {
        const uint32_t a = lower(e, n.first);
        const uint32_t b = lower(e, n.second);
        const uint32_t c = lower(e, n.third);
        return node(ir_node::conditional, {}, {a, b, c});
      }
      default:
        break;
    }
    const uint32_t left = lower(e, n.first);
    const uint32_t right = lower(e, n.second);
    return node(binary_kind(n.kind), {}, {left, right});
  }

  uint8_t binary_kind(uint8_t kind) {
    namespace nk = module::node_kind;
    static constexpr std::array<uint8_t, 6> kComparisons = {
        ir_node::less,      ir_node::less_equal,    ir_node::equal,
        ir_node::not_equal, ir_node::greater_equal, ir_node::greater};
    if (kind >= nk::less && kind < nk::less + 6) return kComparisons[kind - nk::less];
    switch (kind) {
      case nk::logical_or:
        return ir_node::logical_or;
      case nk::logical_and:
        return ir_node::logical_and;
      case nk::add:
        return ir_node::add;
      case nk::subtract:
        return ir_node::subtract;
      case nk::multiply:
        return ir_node::multiply;
      case nk::divide:
        return ir_node::divide;
      case nk::remainder:
        needs_version_9 = true;
        return ir_node::remainder;
      default:
        throw NotLowered{};
    }
  }

  Procedure& procedure_;
};

struct OpenBlock {
  enum Kind { if_block, while_loop, for_loop, try_block };
  OpenBlock(Kind block_kind, uint32_t block_serial) : kind(block_kind), serial(block_serial) {}
  Kind kind;
  uint32_t serial;                    // tells blocks apart for jumps to labels
  uint32_t start = 0;                 // loop: the condition statement
  std::optional<uint32_t> pending;    // branch or enter-try to patch
  std::vector<uint32_t> to_end;       // jumps to the block's end
  std::vector<uint32_t> to_continue;  // loop: Продолжить jumps (for loops: the increment)
  std::string counter;                // for loop variable
  std::string limit;                  // for loop bound text
  uint32_t try_depth = 0;             // try blocks open outside this one
  uint32_t header = 0;                // the block's first statement
  bool in_handler = false;
  bool in_else = false;
  bool refused = false;  // a loop the source engine refuses: its header ends the call
};

// Where a label stands: its statement and the blocks open around it.
struct LabelPlace {
  uint32_t statement = 0;
  std::vector<uint32_t> blocks;
};

// A jump to a label, resolved when the procedure ends (labels may follow their jumps).
struct PendingGoto {
  uint32_t statement = 0;
  std::string label;
  std::vector<uint32_t> blocks;      // serials of the blocks open at the jump
  std::vector<bool> guarded_blocks;  // which of them are try blocks before their handler
};

// Lowers a procedure body into flat statements.
class BodyLowering {
 public:
  explicit BodyLowering(Procedure& procedure) : procedure_(procedure), expressions_(procedure) {}

  bool needs_version_9() const { return expressions_.needs_version_9; }

  // The source span given to the statements lowered from the next source statement.
  SourceSpan current_span;

  // The procedure's name and its statements' numbers, for the codes the source engine gives.
  std::string procedure_name;
  int32_t statement_number = 0;

  void statement(const std::string& text) {
    if (text.empty()) return;
    if (text[0] == '~') return label(text);
    if (keyword(text, "Перейти")) return go_to(text);
    if (module::is_variable_declaration(text)) return declare(text);
    if (keyword(text, "Если")) return open_if(text);
    if (keyword(text, "ИначеЕсли")) return else_if(text);
    if (keyword(text, "Иначе")) return otherwise(text);
    if (keyword(text, "КонецЕсли")) return close(OpenBlock::if_block);
    if (keyword(text, "Пока")) return open_while(text);
    if (keyword(text, "Для")) return open_for(text);
    if (keyword(text, "КонецЦикла")) return close_loop();
    if (keyword(text, "Прервать")) return leave_loop(false);
    if (keyword(text, "Продолжить")) return leave_loop(true);
    if (keyword(text, "Попытка")) return open_try(text);
    if (keyword(text, "Исключение")) return handler(text);
    if (keyword(text, "КонецПопытки")) return close(OpenBlock::try_block);
    if (keyword(text, "Возврат")) return return_statement(text);
    if (keyword(text, "ВызватьИсключение")) return raise(text);
    if (!module::find_assignment(text) && text.find('(') == std::string::npos) {
      // «Сообщить» without parentheses: neither an assignment nor a call.
      end_call("statement-unsupported;procedure=" + procedure_name +
               ";source-line=" + std::to_string(statement_number) + ";source=" + text);
      return;
    }
    assignment_or_call(text);
  }

  // Blocks left open: a loop or try block fails where its header runs (it finds no partner), an
  // open «Если» at the procedure's end keyword.
  void finish() {
    bool open_if = false;
    for (OpenBlock& block : blocks_) {
      if (block.kind == OpenBlock::if_block) {
        open_if = true;
        continue;
      }
      if (block.refused) continue;
      replace_with_end_call(block.header, block.kind == OpenBlock::try_block ? "try-unterminated"
                                          : block.kind == OpenBlock::while_loop
                                              ? "while-unterminated"
                                              : "for-unterminated");
    }
    if (open_if) {
      const uint32_t end = end_call("if-unterminated");
      for (OpenBlock& block : blocks_) {
        if (block.pending) patch(*block.pending, end);
        for (const uint32_t jump : block.to_end) patch(jump, end);
        for (const uint32_t jump : block.to_continue) patch(jump, end);
      }
    }
    blocks_.clear();
    resolve_gotos();
  }

  // A statement that ends the call with `code`, as the source engine does when it reaches it.
  uint32_t end_call(const std::string& code) {
    return emit(ir_statement::discard,
                expressions_.node(ir_node::call, std::string(kEndCallName),
                                  {expressions_.node(ir_node::string, code)}));
  }

 private:
  uint32_t here() const { return static_cast<uint32_t>(procedure_.statements.size()); }

  uint32_t emit(uint8_t kind, std::optional<uint32_t> expression = {}, std::string text = {},
                uint32_t target = 0, uint32_t levels = 0) {
    Statement s;
    s.kind = kind;
    s.text = std::move(text);
    s.has_expression = expression.has_value();
    s.expression = expression.value_or(0);
    s.target = target;
    s.levels = levels;
    s.span = current_span;
    procedure_.statements.push_back(std::move(s));
    return here() - 1;
  }

  void patch(uint32_t statement, uint32_t target) {
    procedure_.statements[statement].target = target;
  }

  void replace_with_end_call(uint32_t statement, const std::string& code) {
    Statement& s = procedure_.statements[statement];
    s.kind = ir_statement::discard;
    s.text.clear();
    s.target = 0;
    s.levels = 0;
    s.has_expression = true;
    s.expression = expressions_.node(ir_node::call, std::string(kEndCallName),
                                     {expressions_.node(ir_node::string, code)});
  }

  void declare(const std::string& text) {
    for (const std::string& item : split_list(after_word(text, "Перем"))) {
      if (item.empty()) throw NotLowered{};
      std::vector<std::string> names;
      try {
        names = declared_names(item);
      } catch (const CompileFailure&) {
        throw NotLowered{};  // the text run reports the bad bound when the declaration runs
      }
      for (std::string& name : names) {
        const std::string folded = module::fold(name);
        const bool parameter =
            std::any_of(procedure_.parameters.begin(), procedure_.parameters.end(),
                        [&folded](const Parameter& p) { return module::fold(p.name) == folded; });
        if (parameter) {
          end_call("declaration-invalid:" + item);
          continue;
        }
        // One local per name: the same «Перем» in two branches declares it once.
        const bool known = std::any_of(
            procedure_.locals.begin(), procedure_.locals.end(),
            [&folded](const std::string& local) { return module::fold(local) == folded; });
        if (!known) procedure_.locals.push_back(std::move(name));
      }
    }
  }

  std::vector<uint32_t> open_serials() const {
    std::vector<uint32_t> serials;
    for (const OpenBlock& block : blocks_) serials.push_back(block.serial);
    return serials;
  }

  // «~Метка:» marks the next statement; «~Метка: А = 1» marks the statement after the colon.
  // «~Метка:» marks the next statement. A statement after the colon makes the label invalid,
  // and the source engine refuses the whole procedure when it is called.
  void label(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw NotLowered{};
    const std::optional<std::string> name = module::parse_label(text.substr(0, colon + 1), true);
    if (!name) throw NotLowered{};
    if (!module::trim_blanks(std::string_view(text).substr(colon + 1)).empty())
      throw RefusedAtEntry{"label-invalid"};
    if (!labels_.emplace(*name, LabelPlace{here(), open_serials()}).second) throw NotLowered{};
  }

  void go_to(const std::string& text) {
    const std::optional<std::string> name = module::parse_label(after_word(text, "Перейти"), false);
    if (!name) throw NotLowered{};
    PendingGoto pending;
    pending.label = *name;
    for (const OpenBlock& block : blocks_) {
      pending.blocks.push_back(block.serial);
      pending.guarded_blocks.push_back(block.kind == OpenBlock::try_block && !block.in_handler);
    }
    pending.statement = emit(ir_statement::jump);
    gotos_.push_back(std::move(pending));
  }

  // A jump leaves the blocks around it that do not hold the label; leaving guarded try blocks
  // unwinds them. A jump into a block, or to a label that is not there, is left to the text.
  void resolve_gotos() {
    for (const PendingGoto& pending : gotos_) {
      const auto found = labels_.find(pending.label);
      if (found == labels_.end()) throw NotLowered{};
      const std::vector<uint32_t>& inside = found->second.blocks;
      if (inside.size() > pending.blocks.size() ||
          !std::equal(inside.begin(), inside.end(), pending.blocks.begin()))
        throw NotLowered{};
      uint32_t levels = 0;
      for (size_t i = inside.size(); i < pending.blocks.size(); ++i)
        levels += pending.guarded_blocks[i] ? 1 : 0;
      Statement& jump = procedure_.statements[pending.statement];
      jump.target = found->second.statement;
      if (levels > 0) {
        jump.kind = ir_statement::unwind_try_and_jump;
        jump.levels = levels;
      }
    }
  }

  // «ВызватьИсключение» with or without its text: a call of that name, which the machine serves;
  // without a text it raises the caught failure again.
  void raise(const std::string& text) {
    const std::string_view rest = after_word(text, "ВызватьИсключение");
    std::vector<uint32_t> arguments;
    if (!rest.empty()) arguments.push_back(expressions_.lower_text(rest));
    emit(ir_statement::discard,
         expressions_.node(ir_node::call, "ВызватьИсключение", std::move(arguments)));
  }

  // The condition of «Если А Тогда» and, for «Если А Тогда Б = 1», the statement after the word.
  std::pair<std::string, std::string> condition_and_rest(const std::string& text,
                                                         std::string_view opener,
                                                         std::string_view closer) {
    const std::string_view inner = after_word(text, opener);
    const size_t at = find_word(inner, closer);
    if (at == std::string_view::npos) throw NotLowered{};
    return {module::trim_blanks(inner.substr(0, at)),
            module::trim_blanks(inner.substr(at + closer.size()))};
  }

  std::string condition(const std::string& text, std::string_view opener, std::string_view closer) {
    if (!ends_with_word(text, closer)) throw NotLowered{};
    const std::string_view inner = after_word(text, opener);
    return module::trim_blanks(inner.substr(0, inner.size() - closer.size()));
  }

  uint32_t try_depth() const {
    uint32_t depth = 0;
    for (const OpenBlock& block : blocks_)
      if (block.kind == OpenBlock::try_block && !block.in_handler) ++depth;
    return depth;
  }

  OpenBlock* top(OpenBlock::Kind kind) {
    if (blocks_.empty() || blocks_.back().kind != kind) return nullptr;
    return &blocks_.back();
  }

  OpenBlock new_block(OpenBlock::Kind kind) { return OpenBlock(kind, next_serial_++); }

  void open_if(const std::string& text) {
    const auto [condition_text, rest] = condition_and_rest(text, "Если", "Тогда");
    OpenBlock block = new_block(OpenBlock::if_block);
    block.pending = emit(ir_statement::branch_if_false, expressions_.lower_text(condition_text));
    blocks_.push_back(std::move(block));
    statement(rest);
  }

  void else_if(const std::string& text) {
    const auto [condition_text, rest] = condition_and_rest(text, "ИначеЕсли", "Тогда");
    OpenBlock* found = top(OpenBlock::if_block);
    if (!found || found->in_else) {
      end_call("if-invalid-branch");
      return;
    }
    OpenBlock& block = *found;
    const uint32_t expression = expressions_.lower_text(condition_text);
    block.to_end.push_back(emit(ir_statement::jump));
    if (block.pending) patch(*block.pending, here());
    block.pending = emit(ir_statement::branch_if_false, expression);
    statement(rest);
  }

  // «Иначе» alone or followed by the branch's first statement.
  void otherwise(const std::string& text) {
    const std::string rest = module::trim_blanks(after_word(text, "Иначе"));
    OpenBlock* found = top(OpenBlock::if_block);
    if (!found || found->in_else) {
      end_call("if-invalid-branch");
      return;
    }
    OpenBlock& block = *found;
    block.in_else = true;
    block.to_end.push_back(emit(ir_statement::jump));
    if (block.pending) patch(*block.pending, here());
    block.pending.reset();
    statement(rest);
  }

  void open_while(const std::string& text) {
    OpenBlock block = new_block(OpenBlock::while_loop);
    block.start = here();
    block.header = here();
    block.try_depth = try_depth();
    block.pending = emit(ir_statement::branch_if_false,
                         expressions_.lower_text(condition(text, "Пока", "Цикл")));
    blocks_.push_back(std::move(block));
  }

  // A loop the source engine refuses where its header runs; its body stays a block so that the
  // statements after it keep their nesting.
  void open_refused_loop(const std::string& code) {
    OpenBlock block = new_block(OpenBlock::for_loop);
    block.header = end_call(code);
    block.start = here();
    block.refused = true;
    blocks_.push_back(std::move(block));
  }

  // «Для Счетчик = Начало По Конец Цикл»: both bounds are evaluated once, into hidden locals (a
  // failure there is an ordinary, catchable one); unless they are two integers or two dates the
  // call ends at once. The hidden position, not the variable, counts the passes: the body may
  // change the variable without changing the loop, which leaves it at the limit.
  void open_for(const std::string& text) {
    const std::string header = condition(text, "Для", "Цикл");
    // «Для Каждого ... Из ...» has no "=": the source engine refuses it.
    const std::optional<size_t> equal = module::find_assignment(header);
    const std::string by_word = " " + module::fold("По") + " ";
    const std::string rest =
        equal ? module::trim_blanks(std::string_view(header).substr(*equal + 1)) : std::string();
    const size_t by = module::fold(rest).find(by_word);
    const std::string counter =
        equal ? module::trim_blanks(std::string_view(header).substr(0, *equal)) : std::string();
    const std::string start_text =
        by == std::string::npos ? std::string() : module::trim_blanks(rest.substr(0, by));
    if (!equal || counter.empty() || by == std::string::npos || start_text.empty())
      return open_refused_loop("for-invalid");
    if (!module::is_identifier_text(counter)) throw NotLowered{};
    const std::string serial = std::to_string(next_serial_);
    const std::string position = "$позиция" + serial;
    const std::string limit = "$предел" + serial;
    procedure_.locals.push_back(position);
    procedure_.locals.push_back(limit);
    const uint32_t first =
        emit(ir_statement::assign, expressions_.lower_text(start_text), position);
    emit(ir_statement::assign,
         expressions_.lower_text(std::string_view(rest).substr(by + by_word.size())), limit);
    emit(ir_statement::discard, expressions_.node(ir_node::call, std::string(kForBoundsName),
                                                  {expressions_.node(ir_node::identifier, position),
                                                   expressions_.node(ir_node::identifier, limit)}));
    OpenBlock block = new_block(OpenBlock::for_loop);
    block.header = first;
    block.counter = position;
    block.limit = limit;
    block.start = here();
    block.try_depth = try_depth();
    block.pending = emit(ir_statement::branch_if_false,
                         expressions_.node(ir_node::less_equal, {},
                                           {expressions_.node(ir_node::identifier, position),
                                            expressions_.node(ir_node::identifier, limit)}));
    emit(ir_statement::assign, expressions_.node(ir_node::identifier, position), counter);
    blocks_.push_back(std::move(block));
  }

  void close_loop() {
    if (blocks_.empty() || (blocks_.back().kind != OpenBlock::while_loop &&
                            blocks_.back().kind != OpenBlock::for_loop)) {
      end_call("loop-unexpected-end");
      return;
    }
    OpenBlock block = std::move(blocks_.back());
    blocks_.pop_back();
    if (block.refused) return;
    uint32_t next = block.start;
    if (block.kind == OpenBlock::for_loop) {
      // The last pass ran at the limit: stop before stepping past it (no overflow at the
      // greatest integer or the last date).
      next = here();
      block.to_end.push_back(
          emit(ir_statement::branch_if_false,
               expressions_.node(ir_node::less, {},
                                 {expressions_.node(ir_node::identifier, block.counter),
                                  expressions_.node(ir_node::identifier, block.limit)})));
      const uint32_t counter = expressions_.node(ir_node::identifier, block.counter);
      const uint32_t one = expressions_.node(ir_node::number, "1");
      emit(ir_statement::assign, expressions_.node(ir_node::add, {}, {counter, one}),
           block.counter);
    }
    emit(ir_statement::jump, {}, {}, block.start);
    for (const uint32_t jump : block.to_continue) patch(jump, next);
    patch(*block.pending, here());
    for (const uint32_t jump : block.to_end) patch(jump, here());
  }

  void leave_loop(bool to_next) {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      if (it->kind != OpenBlock::while_loop && it->kind != OpenBlock::for_loop) continue;
      const uint32_t levels = try_depth() - it->try_depth;
      const uint32_t jump = levels == 0
                                ? emit(ir_statement::jump)
                                : emit(ir_statement::unwind_try_and_jump, {}, {}, 0, levels);
      if (to_next && it->kind == OpenBlock::while_loop) {
        patch(jump, it->start);
      } else {
        (to_next ? it->to_continue : it->to_end).push_back(jump);
      }
      return;
    }
    end_call(to_next ? "continue-outside-loop" : "break-outside-loop");
  }

  void open_try(const std::string& text) {
    if (module::fold(text) != module::fold("Попытка")) throw NotLowered{};
    OpenBlock block = new_block(OpenBlock::try_block);
    block.pending = emit(ir_statement::enter_try);
    block.header = *block.pending;
    blocks_.push_back(std::move(block));
  }

  // «Исключение» alone or followed by the handler's first statement.
  void handler(const std::string& text) {
    const std::string rest = module::trim_blanks(after_word(text, "Исключение"));
    OpenBlock* found = top(OpenBlock::try_block);
    if (!found || found->in_handler) {
      end_call("try-unexpected-exception");
      return;
    }
    OpenBlock& block = *found;
    block.to_end.push_back(emit(ir_statement::leave_try));
    patch(*block.pending, here());
    block.pending.reset();
    block.in_handler = true;
    statement(rest);
  }

  void close(OpenBlock::Kind kind) {
    if (!top(kind)) {
      end_call(kind == OpenBlock::try_block ? "try-unexpected-end" : "if-unexpected-end");
      return;
    }
    OpenBlock block = std::move(blocks_.back());
    blocks_.pop_back();
    if (kind == OpenBlock::try_block && !block.in_handler) {
      // The header finds no «Исключение» before its end.
      replace_with_end_call(block.header, "try-unterminated");
      return;
    }
    if (block.pending) patch(*block.pending, here());
    for (const uint32_t jump : block.to_end) patch(jump, here());
  }

  void return_statement(const std::string& text) {
    const std::string value = module::trim_blanks(after_word(text, "Возврат"));
    if (value.empty()) {
      emit(ir_statement::return_value);
      return;
    }
    emit(ir_statement::return_value, expressions_.lower_text(value));
  }

  void assignment_or_call(const std::string& text) {
    const std::optional<size_t> equal = module::find_assignment(text);
    if (!equal) {
      emit(ir_statement::discard, expressions_.lower_text(text));
      return;
    }
    const std::string target = module::trim_blanks(std::string_view(text).substr(0, *equal));
    const uint32_t value = expressions_.lower_text(std::string_view(text).substr(*equal + 1));
    if (module::is_identifier_text(target)) {
      emit(ir_statement::assign, value, target);
      return;
    }
    const size_t bracket = target.find('[');
    if (bracket != std::string::npos && target.back() == ']' &&
        module::is_identifier_text(target.substr(0, bracket))) {
      const uint32_t array = expressions_.node(ir_node::identifier, target.substr(0, bracket));
      const uint32_t index =
          expressions_.lower_text(target.substr(bracket + 1, target.size() - bracket - 2));
      emit(ir_statement::discard,
           expressions_.node(ir_node::indexed_write, {}, {array, index, value}));
      return;
    }
    const size_t dot = target.rfind('.');
    if (dot == std::string::npos || !module::is_identifier_text(target.substr(dot + 1)))
      throw NotLowered{};
    const uint32_t receiver = expressions_.lower_text(target.substr(0, dot));
    emit(ir_statement::discard,
         expressions_.node(ir_node::member_write, target.substr(dot + 1), {receiver, value}));
  }

  Procedure& procedure_;
  ExpressionLowering expressions_;
  std::vector<OpenBlock> blocks_;
  uint32_t next_serial_ = 0;
  std::map<std::string, LabelPlace> labels_;
  std::vector<PendingGoto> gotos_;
};

// The word that ends the header a statement opens («Тогда», «Цикл»), or "" for other statements.
std::string_view continued_closer(std::string_view statement) {
  if (keyword(statement, "Если") || keyword(statement, "ИначеЕсли")) return "Тогда";
  if (keyword(statement, "Пока") || keyword(statement, "Для")) return "Цикл";
  return {};
}

// «Процедура Имя(Знач А, Б = 1) Экспорт»: name, parameters and flags.
Procedure parse_header(const std::string& text, bool is_function) {
  Procedure procedure;
  procedure.is_function = is_function;
  const std::string_view rest = after_word(text, is_function ? "Функция" : "Процедура");
  const size_t open = rest.find('(');
  const size_t close = rest.rfind(')');
  if (open == std::string_view::npos) {
    // «Процедура Имя Экспорт»: no parameter list, so no parameters (and never exported); the
    // source engine runs it without arguments.
    const size_t blank = rest.find_first_of(" \t");
    procedure.name = module::trim_blanks(rest.substr(0, blank));
    if (blank == std::string_view::npos || !module::is_identifier_text(procedure.name))
      throw NoHeader{};
    procedure.forward = ends_with_word(rest.substr(blank), "Далее");
    return procedure;
  }
  if (close == std::string_view::npos || close < open)
    throw CompileFailure{"a procedure header does not parse: " + text};
  procedure.name = module::trim_blanks(rest.substr(0, open));
  if (!module::is_identifier_text(procedure.name))
    throw CompileFailure{"a procedure name is not a name: " + text};
  const std::string tail = module::trim_blanks(rest.substr(close + 1));
  procedure.exported = !tail.empty() && ends_with_word(tail, "Экспорт");
  procedure.forward = !tail.empty() && ends_with_word(tail, "Далее");
  std::unordered_set<std::string> seen;
  for (std::string item : split_list(rest.substr(open + 1, close - open - 1))) {
    Parameter parameter;
    if (module::starts_with_keyword(item, "Знач")) {
      parameter.by_value = true;
      item = std::string(after_word(item, "Знач"));
    }
    const size_t equal = item.find('=');
    if (equal != std::string::npos) {
      parameter.has_default = true;
      parameter.default_text = module::trim_blanks(std::string_view(item).substr(equal + 1));
      item = module::trim_blanks(std::string_view(item).substr(0, equal));
    }
    parameter.name = item;
    if (!module::is_identifier_text(parameter.name) || !seen.insert(module::fold(item)).second)
      throw CompileFailure{"a parameter does not parse: " + text};
    procedure.parameters.push_back(std::move(parameter));
  }
  return procedure;
}

bool is_header(const std::string& text, bool& is_function) {
  if (keyword(text, "Процедура")) {
    is_function = false;
    return true;
  }
  if (keyword(text, "Функция")) {
    is_function = true;
    return true;
  }
  return false;
}

// Lowers the body; a construct the lowering does not cover leaves the procedure not lowered.
bool lower_body(Procedure& procedure, const std::vector<std::string>& body,
                const std::vector<SourceSpan>& spans, const std::vector<int32_t>& numbers) {
  Procedure attempt = procedure;
  BodyLowering lowering(attempt);
  lowering.procedure_name = procedure.name;
  try {
    for (size_t i = 0; i < body.size(); ++i) {
      lowering.current_span = i < spans.size() ? spans[i] : SourceSpan{};
      lowering.statement_number = i < numbers.size() ? numbers[i] : 0;
      lowering.statement(clean(body[i]));
    }
    lowering.finish();
  } catch (const NotLowered&) {
    return false;
  } catch (const RefusedAtEntry& refused) {
    Procedure entry = procedure;
    BodyLowering refusal(entry);
    refusal.end_call(refused.code);
    entry.lowered = true;
    procedure = std::move(entry);
    return false;
  }
  attempt.lowered = true;
  procedure = std::move(attempt);
  return lowering.needs_version_9();
}

// Source spans from byte offsets: lines and columns count from 1, columns in characters.
class SpanMaker {
 public:
  explicit SpanMaker(std::string_view text) : text_(text) {
    line_starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') line_starts_.push_back(i + 1);
  }

  SourceSpan span(size_t start, size_t end) const {
    SourceSpan span;
    span.start = start;
    span.end = end;
    place(start, span.line, span.column);
    // The end's line and column are those of the last character, not of its last byte.
    size_t last = end > start ? end - 1 : start;
    while (last > start && (static_cast<uint8_t>(text_[last]) & 0xC0) == 0x80) --last;
    place(last, span.end_line, span.end_column);
    return span;
  }

 private:
  void place(size_t offset, uint32_t& line, uint32_t& column) const {
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const size_t first = *(after - 1);
    line = static_cast<uint32_t>(after - line_starts_.begin());
    column = 1;
    for (size_t i = first; i < offset && i < text_.size(); ++i)
      if ((static_cast<uint8_t>(text_[i]) & 0xC0) != 0x80) ++column;
  }

  std::string_view text_;
  std::vector<size_t> line_starts_;
};

SourceSpan whole_text_span(std::string_view text) {
  SourceSpan span;
  span.end = text.size();
  span.line = 1;
  span.column = 1;
  span.end_line = 1;
  for (const char c : text)
    if (c == '\n') ++span.end_line;
  span.end_column = 1;
  return span;
}

// Statements outside procedures run as the module's initialization procedure, named like the
// source engine names it: the fixed name with "_" appended until no procedure has it.
void add_module_body(Module& module, const std::vector<std::string>& body,
                     const std::vector<SourceSpan>& spans, const std::vector<int32_t>& numbers,
                     bool& needs_version_9, std::string_view text) {
  if (body.empty()) return;
  Procedure procedure;
  procedure.name = "__Pelmora77ModuleInitialize";
  const auto taken = [&module](const std::string& name) {
    for (const Procedure& p : module.procedures)
      if (module::fold(p.name) == module::fold(name)) return true;
    return false;
  };
  while (taken(procedure.name)) procedure.name += "_";
  procedure.declaration_span = whole_text_span(text);
  needs_version_9 = lower_body(procedure, body, spans, numbers) || needs_version_9;
  module.procedures.push_back(std::move(procedure));
}

void compile(std::string_view text, Module& module, bool& needs_version_9) {
  const module::SharedPreparedModule prepared = module::prepare_text_module(text);
  const std::vector<std::string>& statements = prepared->statements;
  // The statements' places in the text; the preparation splits the same way, except that it
  // sets one-line block headers apart, so a prepared statement is placed by its number.
  const module::StatementList split = module::split_statements(text);
  const size_t written =
      statements.empty() ? 0
                         : static_cast<size_t>(prepared->statement_number(statements.size() - 1));
  const bool placed = split.places.size() == written;
  const auto place = [&](size_t prepared_index) {
    return split.places[static_cast<size_t>(prepared->statement_number(prepared_index)) - 1];
  };
  const SpanMaker spans(text);
  const auto span_of = [&](size_t first, size_t last) {
    if (!placed) return whole_text_span(text);
    return spans.span(place(first).start, place(last).end);
  };
  std::unordered_set<std::string> variables;
  std::vector<std::string> module_body;
  std::vector<SourceSpan> module_body_spans;
  std::vector<int32_t> module_body_numbers;
  for (size_t i = 0; i < statements.size(); ++i) {
    const std::string line = clean(statements[i]);
    bool is_function = false;
    if (module::is_variable_declaration(line)) {
      for (std::string item : split_list(after_word(line, "Перем"))) {
        if (ends_with_word(item, "Экспорт"))
          item = module::trim_blanks(std::string_view(item).substr(0, item.size() - 14));
        const std::string base =
            module::trim_blanks(std::string_view(item).substr(0, item.find('[')));
        if (base.empty()) throw CompileFailure{"a module variable has no name: " + line};
        // A name declared again keeps its first declaration, as the source engine does.
        if (!variables.insert(module::fold(base)).second) continue;
        for (std::string& name : declared_names(item))
          module.module_variables.push_back(std::move(name));
      }
      continue;
    }
    if (!is_header(line, is_function)) {
      if (line.empty()) continue;
      module_body.push_back(statements[i]);
      module_body_spans.push_back(span_of(i, i));
      module_body_numbers.push_back(prepared->statement_number(i));
      continue;
    }
    Procedure procedure;
    try {
      procedure = parse_header(line, is_function);
    } catch (const NoHeader&) {
      // Declares nothing, and the source engine reads no body after it either.
      if (line.empty()) continue;
      module_body.push_back(statements[i]);
      module_body_spans.push_back(span_of(i, i));
      module_body_numbers.push_back(prepared->statement_number(i));
      continue;
    }
    const std::string_view end_word = is_function ? "КонецФункции" : "КонецПроцедуры";
    std::vector<std::string> body;
    std::vector<SourceSpan> body_spans;
    std::vector<int32_t> body_numbers;
    size_t j = i + 1;
    while (j < statements.size() && !keyword(clean(statements[j]), end_word)) {
      // A condition continued on the next lines («Если А» / «И Б Тогда») is one statement.
      const size_t first = j;
      std::string joined = clean(statements[j]);
      const std::string_view closer = continued_closer(joined);
      while (!closer.empty() && find_word(joined, closer) == std::string_view::npos &&
             j + 1 < statements.size() && !keyword(clean(statements[j + 1]), end_word)) {
        ++j;
        joined += " " + clean(statements[j]);
      }
      body.push_back(first == j ? statements[j] : joined);
      body_spans.push_back(span_of(first, j));
      body_numbers.push_back(prepared->statement_number(first));
      ++j;
    }
    if (j == statements.size() && !procedure.forward)
      throw CompileFailure{"the procedure " + procedure.name + " has no end"};
    procedure.declaration_span = span_of(i, i);
    if (!procedure.forward) {
      // From the header to its end word; the body lies between the two.
      procedure.declaration_span = span_of(i, j);
      if (placed) {
        procedure.has_body_span = true;
        procedure.body_span = spans.span(place(i).end, place(j).start);
      } else {
        body_spans.clear();
      }
      needs_version_9 = lower_body(procedure, body, body_spans, body_numbers) || needs_version_9;
      i = j;
    }
    for (const Procedure& earlier : module.procedures)
      if (module::fold(earlier.name) == module::fold(procedure.name) && !earlier.forward)
        throw CompileFailure{"the procedure " + procedure.name + " is defined twice"};
    module.procedures.push_back(std::move(procedure));
  }
  add_module_body(module, module_body, module_body_spans, module_body_numbers, needs_version_9,
                  text);
}

}  // namespace

bool compile_module_text(std::string_view text, std::string& image, std::string& error) {
  image.clear();
  if (!text::is_valid_utf8(text)) {
    error = "the module text is not UTF-8";
    return false;
  }
  Module module;
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest) !=
      platform::Sha256Status::ok) {
    error = "SHA-256 is unavailable";
    return false;
  }
  module.source_digest = text::to_lower_hex(digest.data(), digest.size());
  module.source_length = text.size();
  module.producer_identity = std::string(kProducerIdentity);
  module.producer_detail = "pelmora77 module compiler 1";
  bool needs_version_9 = false;
  try {
    compile(text, module, needs_version_9);
  } catch (const CompileFailure& failure) {
    error = failure.message;
    return false;
  }
  image = write_module_image(module, needs_version_9 ? kMaxVersion : kWrittenVersion);
  if (image.size() > kMaxImageBytes) {
    image.clear();
    error = "the module's IR would exceed 32 MiB";
    return false;
  }
  return true;
}

}  // namespace pelmora77::module_ir
