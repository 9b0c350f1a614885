// The statement executor: procedure entry, frames, the statement loop, blocks, simple
// statements, calls and the try machinery of the source interpreter.
#include "language/source/executor.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <unordered_set>

#include "core/profiling/phase_scope.h"
#include "core/profiling/phase_span.h"
#include "core/profiling/runtime_thread_state.h"
#include "core/value/applied/value_trace.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/integer_text.h"
#include "core/value/runtime/runtime_value_debug.h"
#include "language/source/evaluator.h"
#include "language/source/linked_functions.h"
#include "language/source/run_state.h"

namespace pelmora77::module {

namespace {

// ---------------------------------------------------------------------------------------------
// Statement plans: what a statement is, its expressions and its block partners, worked out the
// first time the statement runs and kept with the prepared module.

enum class StatementKind : uint8_t {
  empty,
  end_procedure,
  end_function,
  if_,
  else_if,
  end_if,
  else_,
  while_,
  for_,
  end_loop,
  go_to,
  try_,
  except,
  end_try,
  declaration,
  return_,
  continue_,
  break_,
  lone_loop,
  assignment,
  call,
  unsupported,
};

enum class TargetKind : uint8_t { name, element, member };

constexpr int32_t kUnknown = -2;

struct StatementPlan {
  StatementKind kind = StatementKind::empty;
  std::string text;  // comment stripped, trimmed, one ";" removed
  // Если, ИначеЕсли, Пока: the condition (which may run over following statements).
  std::string structure_error;
  SharedExpression condition;
  size_t last_consumed = 0;
  std::string trailing;  // statement after " Тогда" or "Иначе "
  std::unique_ptr<StatementPlan> trailing_plan;
  // Для.
  std::string loop_variable;
  SharedExpression start;
  SharedExpression limit;
  // Partners, found once.
  int32_t end_if = kUnknown;
  int32_t loop_end = kUnknown;
  int32_t try_handler = kUnknown;
  int32_t try_end = kUnknown;
  // Возврат, call statements, assigned values.
  SharedExpression expression;
  // Assignments.
  TargetKind target_kind = TargetKind::name;
  std::string target_name;  // folded name, or the array name of an element
  uint32_t target_hash = 0;
  mutable SlotHint target_hint;  // where the target was found last
  std::string index_text;
  std::string index_folded;  // the index as a local's name
  uint32_t index_hash = 0;
  mutable SlotHint index_hint;
  std::optional<int64_t> index_constant;  // an index written in digits
  std::string member;
  SharedExpression receiver;
  std::optional<std::string> label;
};

struct ParameterDeclaration {
  std::string name;
  uint32_t hash = 0;  // of `name`, for binding the argument without hashing it on every call
  bool by_value = false;
  bool has_default = false;
  RuntimeValue default_value;
};

struct ProcedurePlan {
  uint64_t serial = 0;  // unique in the process, so that a frame can tell which plan it served
  uint32_t header = 0;
  bool is_function = false;
  std::string error;  // "invalid-declaration" or "parameters-unsupported"
  bool has_parentheses = false;
  std::vector<ParameterDeclaration> parameters;
  std::unique_ptr<MethodMetadata> own_metadata;
  const MethodMetadata* metadata = nullptr;
};

}  // namespace

// A name called by the module, as written: its folded form and the header of the module's
// procedure of that name (found once, so that calls do not fold and search on every call).
struct CallName {
  std::string folded;
  std::optional<uint32_t> header;
  const void* plan = nullptr;  // the called procedure's plan, once made
};

struct ExecutionPlans {
  std::vector<std::unique_ptr<StatementPlan>> statements;
  std::unordered_map<uint32_t, std::unique_ptr<ProcedurePlan>> procedures;
  std::unordered_map<std::string, CallName, StringHash, std::equal_to<>> call_names;
  // The last name looked up (a loop mostly calls the same procedure again).
  std::string_view last_call_key;
  const CallName* last_call = nullptr;
};

namespace {

bool starts_folded(std::string_view text, std::string_view keyword) {
  return text.size() >= keyword.size() && fold(text.substr(0, keyword.size())) == fold(keyword);
}

SharedExpression expression_for(const PreparedTextModule& module, std::string_view text) {
  const std::string_view key = drop_semicolon(trim_blanks_view(text));
  if (const auto it = module.token_cache.find(key); it != module.token_cache.end())
    return it->second;
  return make_cached_expression(key);
}

void classify_assignment(const PreparedTextModule& module, StatementPlan& plan, size_t equals) {
  plan.kind = StatementKind::assignment;
  const std::string target = trim_blanks(std::string_view(plan.text).substr(0, equals));
  plan.expression = expression_for(module, std::string_view(plan.text).substr(equals + 1));
  if (target.empty()) {
    plan.structure_error = "assignment-invalid";
    return;
  }
  const size_t bracket = target.find('[');
  const bool element = bracket != std::string::npos && bracket > 0 && target.back() == ']';
  if (element || target.find('.') == std::string::npos) {
    if (element) {
      plan.target_kind = TargetKind::element;
      plan.target_name = fold(std::string_view(target).substr(0, bracket));
      plan.index_text =
          trim_blanks(std::string_view(target).substr(bracket + 1, target.size() - bracket - 2));
      if (!plan.index_text.empty() && is_all_digits(plan.index_text))
        plan.index_constant = value::parse_int64_exact(plan.index_text);
      plan.index_folded = fold(plan.index_text);
      plan.index_hash = fnv1a32(plan.index_folded);
    } else {
      plan.target_kind = TargetKind::name;
      plan.target_name = fold(target);
    }
    plan.target_hash = fnv1a32(plan.target_name);
    return;
  }
  plan.target_kind = TargetKind::member;
  const size_t dot = target.rfind('.');
  const std::string receiver = trim_blanks(std::string_view(target).substr(0, dot));
  plan.member = trim_blanks(std::string_view(target).substr(dot + 1));
  if (receiver.empty() || plan.member.empty()) {
    plan.structure_error = "assignment-invalid";
    return;
  }
  plan.receiver = expression_for(module, receiver);
}

void classify_simple(const PreparedTextModule& module, StatementPlan& plan) {
  const std::string& t = plan.text;
  const std::string folded = fold(t);
  if (t.empty() || t.rfind("//", 0) == 0 || (t[0] == '~' && parse_label(t, true))) return;
  if (folded == fold("КонецПроцедуры")) {
    plan.kind = StatementKind::end_procedure;
    return;
  }
  if (folded == fold("КонецФункции")) {
    plan.kind = StatementKind::end_function;
    return;
  }
  if (is_keyword_statement(t, "ИначеЕсли")) {
    plan.kind = StatementKind::else_if;
    return;
  }
  if (is_keyword_statement(t, "Если")) {
    plan.kind = StatementKind::if_;
    return;
  }
  if (folded == fold("КонецЕсли")) {
    plan.kind = StatementKind::end_if;
    return;
  }
  if (folded == fold("Иначе") || (starts_folded(t, "Иначе ") && !starts_folded(t, "ИначеЕсли"))) {
    plan.kind = StatementKind::else_;
    plan.trailing = trim_blanks(std::string_view(t).substr(std::string_view("Иначе").size()));
    return;
  }
  if (starts_with_word_folded(t, "Пока")) {
    plan.kind = StatementKind::while_;
    return;
  }
  if (starts_with_word_folded(t, "Для")) {
    plan.kind = StatementKind::for_;
    return;
  }
  if (folded == fold("КонецЦикла")) {
    plan.kind = StatementKind::end_loop;
    return;
  }
  if (is_keyword_statement(t, "Перейти")) {
    plan.kind = StatementKind::go_to;
    plan.label = parse_label(std::string_view(t).substr(std::string_view("Перейти").size()), false);
    return;
  }
  if (folded == fold("Попытка")) {
    plan.kind = StatementKind::try_;
    return;
  }
  if (folded == fold("Исключение") || starts_folded(t, "Исключение ")) {
    plan.kind = StatementKind::except;
    return;
  }
  if (folded == fold("КонецПопытки")) {
    plan.kind = StatementKind::end_try;
    return;
  }
  if (is_variable_declaration(t)) {
    plan.kind = StatementKind::declaration;
    return;
  }
  const size_t return_size = std::string_view("Возврат").size();
  if (t.size() >= return_size &&
      fold(std::string_view(t).substr(0, return_size)) == fold("Возврат") &&
      (t.size() == return_size ||
       !is_identifier_byte(static_cast<unsigned char>(t[return_size])))) {
    plan.kind = StatementKind::return_;
    const std::string_view rest = trim_blanks_view(std::string_view(t).substr(return_size));
    if (!rest.empty()) plan.expression = expression_for(module, rest);
    return;
  }
  if (folded == fold("Продолжить")) {
    plan.kind = StatementKind::continue_;
    return;
  }
  if (folded == fold("Прервать")) {
    plan.kind = StatementKind::break_;
    return;
  }
  if (folded == fold("Цикл")) {
    plan.kind = StatementKind::lone_loop;
    return;
  }
  if (const std::optional<size_t> equals = find_assignment(t)) {
    classify_assignment(module, plan, *equals);
    return;
  }
  if (t.find('(') != std::string::npos) {
    plan.kind = StatementKind::call;
    plan.expression = expression_for(module, t);
    return;
  }
  plan.kind = StatementKind::unsupported;
}

std::unique_ptr<StatementPlan> plan_text(const PreparedTextModule& module, std::string_view text) {
  auto plan = std::make_unique<StatementPlan>();
  plan->text = trim_blanks(drop_semicolon(trim_blanks_view(strip_comment(text))));
  classify_simple(module, *plan);
  return plan;
}

ExecutionPlans& plans_of(const PreparedTextModule& module) {
  if (!module.plans) {
    module.plans = std::make_shared<ExecutionPlans>();
    module.plans->statements.resize(module.statements.size());
  }
  return *module.plans;
}

// The condition of Если/ИначеЕсли/Пока, which may continue over the next statements.
void plan_condition(const PreparedTextModule& module, StatementPlan& plan, size_t index,
                    std::string_view keyword, std::string_view first, std::string_view second,
                    const char* missing, const char* empty) {
  std::string joined = plan.text;
  size_t last = index;
  const int64_t position =
      find_keyword_across_lines(joined, first, second, module.statements, last);
  plan.last_consumed = last;
  if (position < 0) {
    plan.structure_error = missing;
    return;
  }
  const auto start = keyword.size();
  const std::string condition = position > static_cast<int64_t>(start)
                                    ? trim_blanks(std::string_view(joined).substr(
                                          start, static_cast<size_t>(position) - start))
                                    : std::string();
  if (condition.empty()) {
    plan.structure_error = empty;
    return;
  }
  plan.condition = expression_for(module, condition);
  std::string after =
      trim_blanks(std::string_view(joined).substr(static_cast<size_t>(position) + first.size()));
  if (last != index) after = trim_blanks(drop_semicolon(after));
  plan.trailing = std::move(after);
}

const StatementPlan& build_plan_at(const PreparedTextModule& module, size_t index);

inline const StatementPlan& plan_at(const PreparedTextModule& module, size_t index) {
  if (module.plans) {
    if (const StatementPlan* plan = module.plans->statements[index].get()) return *plan;
  }
  return build_plan_at(module, index);
}

const StatementPlan& build_plan_at(const PreparedTextModule& module, size_t index) {
  ExecutionPlans& plans = plans_of(module);
  std::unique_ptr<StatementPlan>& slot = plans.statements[index];
  if (slot) return *slot;
  slot = plan_text(module, module.statements[index]);
  StatementPlan& plan = *slot;
  switch (plan.kind) {
    case StatementKind::if_:
      plan_condition(module, plan, index, "Если", " Тогда", " тогда", "if-then-missing",
                     "if-condition-empty");
      break;
    case StatementKind::else_if:
      plan_condition(module, plan, index, "ИначеЕсли", " Тогда", " тогда", "if-then-missing",
                     "if-condition-empty");
      break;
    case StatementKind::while_:
      plan_condition(module, plan, index, "Пока", " Цикл", " цикл", "while-invalid",
                     "while-invalid");
      plan.trailing.clear();
      break;
    case StatementKind::for_: {
      std::string header = plan.text;
      const size_t equals = header.find('=');
      const int64_t loop = find_loop_keyword(header);
      size_t to = equals == std::string::npos ? std::string::npos : header.find(" По ", equals);
      if (to == std::string::npos && equals != std::string::npos) to = header.find(" по ", equals);
      const size_t name_start = std::string_view("Для").size();
      constexpr std::string_view kTo = " По ";
      if (equals == std::string::npos || loop < 0 || to == std::string::npos ||
          static_cast<int64_t>(to) >= loop || equals <= name_start) {
        plan.structure_error = "for-invalid";
        break;
      }
      plan.loop_variable =
          fold(trim_blanks(std::string_view(header).substr(name_start, equals - name_start)));
      const std::string start =
          trim_blanks(std::string_view(header).substr(equals + 1, to - equals - 1));
      const std::string limit = trim_blanks(std::string_view(header).substr(
          to + kTo.size(), static_cast<size_t>(loop) - to - kTo.size()));
      if (plan.loop_variable.empty() || start.empty()) {
        plan.structure_error = "for-invalid";
        break;
      }
      plan.start = expression_for(module, start);
      plan.limit = expression_for(module, limit);
      break;
    }
    default:
      break;
  }
  if (!plan.trailing.empty() && plan.kind != StatementKind::while_)
    plan.trailing_plan = plan_text(module, plan.trailing);
  return plan;
}

bool is_end_of(const StatementPlan& plan, bool is_function) {
  return plan.kind == (is_function ? StatementKind::end_function : StatementKind::end_procedure);
}

int32_t find_loop_end(const PreparedTextModule& module, size_t header, bool stop_at_end,
                      bool is_function) {
  int32_t depth = 1;
  for (size_t j = header + 1; j < module.statements.size(); ++j) {
    const StatementPlan& plan = plan_at(module, j);
    if (stop_at_end && is_end_of(plan, is_function)) return -1;
    if (is_loop_header(plan.text)) ++depth;
    if (plan.kind == StatementKind::end_loop && --depth == 0) return static_cast<int32_t>(j);
  }
  return -1;
}

int32_t find_matching_end_if(const PreparedTextModule& module, size_t header) {
  int32_t depth = 1;
  for (size_t j = header + 1; j < module.statements.size(); ++j) {
    const StatementPlan& plan = plan_at(module, j);
    if (plan.kind == StatementKind::if_) ++depth;
    if (plan.kind == StatementKind::end_if && --depth == 0) return static_cast<int32_t>(j);
  }
  return static_cast<int32_t>(module.statements.size());
}

void find_try_partners(const PreparedTextModule& module, size_t header, StatementPlan& plan) {
  int32_t count = 1;
  plan.try_handler = -1;
  plan.try_end = -1;
  for (size_t j = header + 1; j < module.statements.size(); ++j) {
    const std::string folded = fold(source_line(module.statements[j]));
    const std::string text(drop_semicolon(folded));
    if (text == fold("Попытка")) {
      ++count;
    } else if (text == fold("КонецПопытки")) {
      if (count == 1) {
        plan.try_end = static_cast<int32_t>(j);
        return;
      }
      --count;
    } else if (count == 1 &&
               (text == fold("Исключение") || text.rfind(fold("Исключение") + " ", 0) == 0)) {
      plan.try_handler = static_cast<int32_t>(j);
      if (text.find(fold("КонецПопытки")) != std::string::npos) {
        plan.try_end = static_cast<int32_t>(j);
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Procedure entry.

std::optional<RuntimeValue> parse_default(std::string_view text) {
  if (const std::optional<int64_t> n = value::parse_int64_exact(text))
    return RuntimeValue::from_integer(*n);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string content;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      content += text[i];
      if (text[i] == '"' && i + 2 < text.size() && text[i + 1] == '"') ++i;
    }
    return RuntimeValue::from_text(content);
  }
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    value::V7Date date;
    if (inner.find_first_not_of(" \t.") != std::string_view::npos && inner != "00.00.0000" &&
        !value::parse_date_text(inner.data(), inner.size(), date, 1950))
      return std::nullopt;
    return make_date_runtime_value(date);
  }
  return std::nullopt;
}

std::unique_ptr<ProcedurePlan> plan_procedure(const PreparedTextModule& module, uint32_t header) {
  static std::atomic<uint64_t> last_serial{0};
  auto plan = std::make_unique<ProcedurePlan>();
  plan->serial = last_serial.fetch_add(1, std::memory_order_relaxed) + 1;
  plan->header = header;
  const std::string text = source_line(module.statements[header]);
  plan->is_function = starts_folded(text, "Функция ");
  const size_t open = text.find('(');
  if (open != std::string::npos) {
    plan->has_parentheses = true;
    const size_t close = text.find(')', open);
    if (close == std::string::npos) {
      plan->error = "invalid-declaration";
      return plan;
    }
    const std::string list = text.substr(open + 1, close - open - 1);
    if (!trim_blanks_view(list).empty()) {
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string part = trim_blanks(std::string_view(list).substr(start, comma - start));
        start = comma + 1;
        ParameterDeclaration parameter;
        if (starts_folded(part, "Знач ")) {
          parameter.by_value = true;
          part = trim_blanks(std::string_view(part).substr(std::string_view("Знач ").size()));
        }
        const size_t equals = part.find('=');
        if (equals != std::string::npos) {
          if (std::optional<RuntimeValue> value =
                  parse_default(trim_blanks_view(std::string_view(part).substr(equals + 1)))) {
            parameter.has_default = true;
            parameter.default_value = std::move(*value);
          }
          part = trim_blanks(std::string_view(part).substr(0, equals));
        }
        parameter.name = fold(part);
        parameter.hash = fnv1a32(parameter.name);
        const bool repeated =
            std::any_of(plan->parameters.begin(), plan->parameters.end(),
                        [&](const ParameterDeclaration& p) { return p.name == parameter.name; });
        if (part.empty() || parameter.name.empty() || !is_identifier_text(part) || repeated) {
          plan->error = "parameters-unsupported";
          return plan;
        }
        plan->parameters.push_back(std::move(parameter));
      }
    }
  }
  plan->metadata = module.metadata_for(header);
  if (!plan->metadata) {
    plan->own_metadata = std::make_unique<MethodMetadata>();
    plan->own_metadata->header = header;
    collect_method_locals(module.statements, header, plan->is_function, *plan->own_metadata,
                          0xFFFFFFFFu);
    collect_method_labels(module.statements, header, plan->is_function, *plan->own_metadata,
                          0xFFFFFFFFu);
    plan->metadata = plan->own_metadata.get();
  }
  return plan;
}

const ProcedurePlan& procedure_plan(const PreparedTextModule& module, uint32_t header) {
  ExecutionPlans& plans = plans_of(module);
  std::unique_ptr<ProcedurePlan>& slot = plans.procedures[header];
  if (!slot) slot = plan_procedure(module, header);
  return *slot;
}

std::optional<uint32_t> find_header(const PreparedTextModule& module, std::string_view folded_name,
                                    size_t from) {
  for (size_t i = from; i < module.statements.size(); ++i) {
    std::string_view s = trim_blanks_view(module.statements[i]);
    std::string_view rest;
    if (starts_folded(s, "Процедура ")) {
      rest = s.substr(std::string_view("Процедура ").size());
    } else if (starts_folded(s, "Функция ")) {
      rest = s.substr(std::string_view("Функция ").size());
    } else {
      continue;
    }
    while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
    const size_t end = rest.find_first_of("( \t");
    if (end == std::string_view::npos) continue;
    // A forward declaration has no body: the search goes on to the definition.
    if (fold(rest.substr(0, end)) == folded_name && !is_forward_header(s))
      return static_cast<uint32_t>(i);
  }
  return std::nullopt;
}

const CallName& call_name(const PreparedTextModule& module, std::string_view name) {
  ExecutionPlans& plans = plans_of(module);
  // The same text as last time, usually the very same token.
  if (plans.last_call && plans.last_call_key.size() == name.size() &&
      (plans.last_call_key.data() == name.data() || plans.last_call_key == name))
    return *plans.last_call;
  if (const auto it = plans.call_names.find(name); it != plans.call_names.end()) {
    plans.last_call_key = it->first;
    plans.last_call = &it->second;
    return it->second;
  }
  CallName entry;
  entry.folded = fold(name);
  if (!entry.folded.empty()) {
    // The entry points hold only procedures with a body, so a call never starts at a forward
    // declaration ("... Далее"), which stands before the definition.
    if (const auto it = module.entry_points.find(entry.folded); it != module.entry_points.end())
      entry.header = find_header(module, entry.folded, it->second);
  }
  return plans.call_names.emplace(std::string(name), std::move(entry)).first->second;
}

// Folded keyword spellings, folded once.
struct FoldedWords {
  std::string create_class = fold("СоздатьКласс");
  std::string error_description = fold("ОписаниеОшибки");
  std::string create_object = fold("СоздатьОбъект");
};

const FoldedWords& folded_words() {
  static const FoldedWords words;
  return words;
}

// ---------------------------------------------------------------------------------------------
// Frames.

struct ConditionalEntry {
  bool some_taken = false;
  bool current_taken = false;
  bool in_else = false;
  int32_t if_index = 0;
  int32_t end_if = 0;
};

struct LoopEntry {
  int32_t header = 0;
  int32_t end = 0;
  size_t conditional_depth = 0;
  bool is_for = false;
  bool date_loop = false;
  int32_t variable_slot = -1;
  int64_t current = 0;
  int64_t limit = 0;
  value::V7Date current_date;
  value::V7Date limit_date;
};

struct TryEntry {
  int32_t try_index = 0;
  int32_t handler = 0;
  int32_t end = 0;
  size_t conditional_depth = 0;
  size_t loop_depth = 0;
  bool in_handler = false;
};

constexpr size_t kKeptLocalNames = 8;
const RuntimeValue kNoValue;

struct Frame {
  const SourceExecution* run = nullptr;
  const PreparedTextModule* module = nullptr;
  const ProcedurePlan* procedure = nullptr;
  std::string_view procedure_name;  // as the caller named it; lives as long as the call
  NamedValueTable locals;
  std::unordered_set<std::string> assigned;
  std::vector<ConditionalEntry> conditionals;
  std::vector<LoopEntry> loops;
  std::vector<TryEntry> tries;
  std::string error_description;
  std::string error;  // the detailed text of the last failed evaluation
  std::vector<int32_t> module_map;
  std::unordered_map<std::string, bool> read_cache;
  std::unordered_map<std::string, bool> local_assignable;
  RuntimeValue* return_value = nullptr;  // the call's result, written by Возврат
  // The plan whose parameters the locals were last filled for, and the table's names then.
  uint64_t bound_procedure = 0;
  uint64_t bound_layout = 0;
  uint32_t* steps = nullptr;
  SourceCallHandler call_handler;
  SnapshotSupplier snapshot_supplier;
  ExpressionCursor cursor;  // the frame's evaluation settings, used by each expression

  void reset() {
    // A frame mostly serves the same procedure again: a few names without values cost nothing
    // and save indexing the parameters on the next call.
    if (locals.size() <= kKeptLocalNames && locals.arrays().empty()) {
      locals.clear_values();
    } else {
      locals.clear();
      bound_procedure = 0;
    }
    // Hash containers clear their whole bucket array even when empty.
    if (!assigned.empty()) assigned.clear();
    conditionals.clear();
    loops.clear();
    tries.clear();
    error_description.clear();
    error.clear();
    module_map.clear();
    if (!read_cache.empty()) read_cache.clear();
    if (!local_assignable.empty()) local_assignable.clear();
    return_value = nullptr;
  }
  bool branch_active() const { return conditionals.empty() || conditionals.back().current_taken; }
};

bool call_builtin_function(Frame& f, std::string_view name, std::vector<RuntimeValue>& arguments,
                           const ArgumentNames& names, RuntimeValue& result);
void supply_lexical_snapshot(Frame& f, RuntimeRequest& request,
                             const std::vector<std::string>& names);

// Frames are reused on the thread: a call takes a free one and gives it back at its end.
class FramePool {
 public:
  Frame* acquire() {
    if (free_.empty()) {
      owned_.push_back(std::make_unique<Frame>());
      Frame* frame = owned_.back().get();
      frame->call_handler = [frame](bool, std::string_view name,
                                    std::vector<RuntimeValue>& arguments,
                                    const ArgumentNames& names, RuntimeValue& result) {
        return call_builtin_function(*frame, name, arguments, names, result);
      };
      frame->snapshot_supplier = [frame](RuntimeRequest& request,
                                         const std::vector<std::string>& names) {
        supply_lexical_snapshot(*frame, request, names);
      };
      return frame;
    }
    Frame* frame = free_.back();
    free_.pop_back();
    return frame;
  }
  void release(Frame* frame) {
    frame->reset();
    free_.push_back(frame);
  }

 private:
  std::vector<std::unique_ptr<Frame>> owned_;
  std::vector<Frame*> free_;
};

FramePool& frame_pool() {
  thread_local FramePool pool;
  return pool;
}

struct FrameLease {
  Frame* frame;
  FrameLease() : frame(frame_pool().acquire()) {}
  ~FrameLease() { frame_pool().release(frame); }
  FrameLease(const FrameLease&) = delete;
  FrameLease& operator=(const FrameLease&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Module variables and by-reference results around calls.

void publish_module_variables(Frame& f) {
  NamedValueTable* table = f.run->module_variables;
  if (!table) return;
  for (size_t i = 0; i < f.module_map.size() && i < table->size(); ++i) {
    const int32_t slot = f.module_map[i];
    if (slot < 0 || static_cast<size_t>(slot) >= f.locals.size()) continue;
    table->store(static_cast<int32_t>(i), f.locals.value(slot), f.locals.origin(slot));
  }
}

void take_module_variables(Frame& f) {
  NamedValueTable* table = f.run->module_variables;
  if (!table) return;
  for (size_t i = 0; i < f.module_map.size() && i < table->size(); ++i) {
    const int32_t slot = f.module_map[i];
    if (slot < 0 || static_cast<size_t>(slot) >= f.locals.size()) continue;
    f.locals.store(slot, table->value(static_cast<int32_t>(i)),
                   table->origin(static_cast<int32_t>(i)));
  }
}

void refresh_context_module_variables(Frame& f) {
  IRuntimeContext* context = f.run->context;
  NamedValueTable* table = f.run->module_variables;
  if (!context || !table) return;
  for (size_t i = 0; i < f.module_map.size() && i < table->size(); ++i) {
    const int32_t slot = f.module_map[i];
    if (slot < 0) continue;
    const std::string& name = table->name(static_cast<int32_t>(i));
    if (name.find('[') != std::string::npos) continue;
    const bool is_parameter =
        std::any_of(f.procedure->parameters.begin(), f.procedure->parameters.end(),
                    [&name](const ParameterDeclaration& p) { return p.name == name; });
    if (is_parameter || !context->can_assign(name)) continue;
    RuntimeResponse response;
    context->read_value(response, name);
    if (!response.handled || !response.ok) continue;
    table->store(static_cast<int32_t>(i), response.value);
    if (static_cast<size_t>(slot) < f.locals.size())
      f.locals.store(slot, std::move(response.value));
  }
}

void collect_reference_results(Frame& f) {
  publish_module_variables(f);
  if (!f.run->by_reference) return;
  // A nested call whose parameters were not assigned hands nothing back: the caller's
  // arguments keep their values.
  if (f.run->depth > 0 && f.assigned.empty()) {
    f.run->by_reference->clear();
    return;
  }
  std::vector<RuntimeValue> results =
      f.run->arguments ? *f.run->arguments : std::vector<RuntimeValue>();
  for (size_t i = 0; i < results.size() && i < f.procedure->parameters.size(); ++i) {
    const ParameterDeclaration& parameter = f.procedure->parameters[i];
    if (parameter.by_value || !f.assigned.count(parameter.name)) continue;
    if (const RuntimeValue* value = f.locals.find(parameter.name)) results[i] = *value;
  }
  *f.run->by_reference = std::move(results);
}

// ---------------------------------------------------------------------------------------------
// Calls.

bool apply_runtime_response(Frame& f, const ArgumentNames& names, RuntimeResponse& response,
                            RuntimeValue& result) {
  if (!response.ok) {
    f.error = response.code;
    return false;
  }
  IRuntimeContext* context = f.run->context;
  for (size_t i = 0; i < response.out_arguments.size() && i < names.size(); ++i) {
    if (!response.out_arguments[i]) continue;
    if (!names[i]) {
      if (response.out_argument_optional(i)) continue;
      f.error = "by-reference-argument-required";
      return false;
    }
    if (context) {
      RuntimeRequest set;
      set.name = *names[i];
      set.member = "__set";
      set.arguments.push_back(*response.out_arguments[i]);
      RuntimeResponse answer;
      context->call(answer, set);
      if (answer.handled && !answer.ok) {
        f.error = answer.code;
        return false;
      }
    }
    const std::string folded = fold(*names[i]);
    f.locals.slot_for(folded) = *response.out_arguments[i];
    f.assigned.insert(folded);
  }
  refresh_context_module_variables(f);
  result = std::move(response.value);
  return true;
}

void supply_lexical_snapshot(Frame& f, RuntimeRequest& request,
                             const std::vector<std::string>& names) {
  std::vector<std::string> folded;
  for (const std::string& name : names) folded.push_back(fold(name));
  auto listed = [&request](const std::string& name) {
    return std::any_of(request.snapshot_values.begin(), request.snapshot_values.end(),
                       [&name](const auto& entry) { return entry.first == name; });
  };
  for (const std::string& name : folded) {
    if (listed(name)) continue;
    if (const RuntimeValue* value = f.locals.find(name))
      request.snapshot_values.emplace_back(name, *value);
  }
  if (NamedValueTable* table = f.run->module_variables) {
    std::vector<std::pair<std::string, RuntimeValue>> fresh;
    std::unordered_set<std::string> taken;
    for (const std::string& name : folded) {
      const RuntimeValue* variable = table->find(name);
      if (!variable || !taken.insert(name).second) continue;
      const auto old = std::find_if(request.snapshot_values.begin(), request.snapshot_values.end(),
                                    [&name](const auto& entry) { return entry.first == name; });
      fresh.emplace_back(name, old != request.snapshot_values.end() ? old->second : *variable);
    }
    request.snapshot_module_variable_count = static_cast<int32_t>(fresh.size());
    for (auto& entry : request.snapshot_values) {
      if (!taken.count(entry.first)) fresh.push_back(std::move(entry));
    }
    request.snapshot_values = std::move(fresh);
  }
  for (const std::string& name : folded) {
    if (!f.procedure->metadata->local_names.count(name) || listed(name)) continue;
    auto cached = f.read_cache.find(name);
    if (cached == f.read_cache.end()) {
      RuntimeResponse response;
      if (f.run->context) f.run->context->read_value(response, name);
      cached = f.read_cache.emplace(name, response.handled && response.ok).first;
    }
    if (!cached->second) request.snapshot_values.emplace_back(name, RuntimeValue());
  }
}

bool call_builtin_function(Frame& f, std::string_view name, std::vector<RuntimeValue>& arguments,
                           const ArgumentNames& names, RuntimeValue& result);

SourceProcedureResult run_nested(Frame& f, const CallName& called, std::string_view name,
                                 const std::vector<RuntimeValue>& arguments,
                                 std::vector<RuntimeValue>& by_reference) {
  SourceExecution nested = *f.run;
  nested.name = name;
  nested.resolved_name = &called;
  nested.arguments = &arguments;
  nested.depth = f.run->depth + 1;
  nested.step_counter = f.steps;
  nested.by_reference = &by_reference;
  return execute_source_procedure(nested);
}

bool call_builtin_function(Frame& f, std::string_view name, std::vector<RuntimeValue>& arguments,
                           const ArgumentNames& names, RuntimeValue& result) {
  IRuntimeContext* context = f.run->context;
  const CallName& called = call_name(*f.module, name);
  const std::string& folded = called.folded;
  const FoldedWords& words = folded_words();
  if (context && folded == words.create_class) {
    RuntimeRequest request;
    request.name = std::string(name);
    request.member = std::string(name);
    request.arguments = arguments;
    request.argument_targets = names;
    RuntimeResponse response;
    context->call(response, request);
    if (response.handled) return apply_runtime_response(f, names, response, result);
  }
  publish_module_variables(f);
  // A name that is no procedure of the module goes straight on to the built-in functions and the
  // context (a nested frame would only answer "procedure-not-found"); past the depth limit the
  // nested call still reports the limit.
  const bool module_procedure =
      called.header || !f.run->use_procedure_index || f.run->depth + 1 > kMaxCallDepth;
  if (module_procedure) {
    std::vector<RuntimeValue> by_reference;
    SourceProcedureResult outcome = run_nested(f, called, name, arguments, by_reference);
    if (outcome.code == "ok") {
      take_module_variables(f);
      for (size_t i = 0; i < by_reference.size() && i < names.size(); ++i) {
        if (!names[i]) continue;
        const std::string target = fold(*names[i]);
        f.locals.slot_for(target) = std::move(by_reference[i]);
        f.assigned.insert(target);
      }
      result = std::move(outcome.value);
      return true;
    }
    if (outcome.code != "procedure-not-found") {
      f.error = outcome.code;
      return false;
    }
  }
  if (folded == words.error_description || folded == "geterrordescription") {
    if (!arguments.empty()) {
      f.error = "parameters-mismatch";
      return false;
    }
    const bool in_handler = !f.tries.empty() && f.tries.back().in_handler;
    result = RuntimeValue::from_text(in_handler ? f.error_description : std::string());
    return true;
  }
  if (!context) {
    f.error = "runtime-context-unavailable";
    return false;
  }
  RuntimeRequest request;
  const LinkedGlobalFunction* linked = nullptr;
  if (folded == words.create_object || folded == "createobject") {
    if (arguments.empty() || arguments[0].kind() != runtime_kind::text) {
      f.error = "create-object-type-required";
      return false;
    }
    request.kind = request_kind::create_object;
    request.name = std::string(arguments[0].text());
    request.arguments.assign(arguments.begin() + 1, arguments.end());
  } else {
    linked = find_linked_owner_kind(name);
    if (linked && !linked->enabled) linked = nullptr;
    request.name = linked ? std::string(linked->russian) : std::string(name);
    request.member = request.name;
    request.arguments = arguments;
    request.argument_targets = names;
  }
  // The span's name is made only when a profile collects it.
  std::string span_name;
  if (profiling::thread_runtime_state().phase_profile)
    span_name = "operation:" + request.name + "." + request.member;
  profiling::PhaseSpan span(span_name);
  RuntimeResponse response;
  auto dispatch = [&] { send_call_by_name(*context, linked, request, response); };
  dispatch();
  if (!response.snapshot_names.empty()) {
    const std::vector<std::string> requested = std::move(response.snapshot_names);
    request.snapshot_values.clear();
    request.snapshot_module_variable_count = 0;
    supply_lexical_snapshot(f, request, requested);
    request.snapshot_supplied = true;
    response = RuntimeResponse();
    dispatch();
    if (!response.snapshot_names.empty()) {
      f.error = "lexical-snapshot-repeat-request";
      return false;
    }
  }
  if (response.handled) return apply_runtime_response(f, names, response, result);
  f.error = std::string(kRuntimeContextUnhandled);
  context->report_runtime_error(kRuntimeContextUnhandled, request.name + "." + request.member);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Expression evaluation for statements.

std::string printable_prefix(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c > 0x7E ? '?' : static_cast<char>(c);
  }
  return out;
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

void prepare_cursor(Frame& f) {
  // Only the fields below ever change in the frame's cursor; the others keep their defaults.
  ExpressionCursor& cursor = f.cursor;
  cursor.locals = &f.locals;
  cursor.call_handler = &f.call_handler;
  cursor.context = f.run->context;
  cursor.error = &f.error;
  cursor.known_names = &f.procedure->metadata->local_names;
  cursor.snapshot_supplier = &f.snapshot_supplier;
  cursor.assigned_names = &f.assigned;
  cursor.read_cache = &f.read_cache;
}

bool evaluate_statement_expression(Frame& f, const CachedExpression& expression,
                                   RuntimeValue& result, bool nested) {
  f.error.clear();
  // The frame's cursor serves every statement of the frame in turn (a call inside the expression
  // runs in a frame of its own); only these fields change during an evaluation.
  ExpressionCursor& cursor = f.cursor;
  cursor.nested = nested;
  cursor.error_position = 0;
  if (evaluate_prepared(cursor, expression.tokens, expression.tree, expression.failure, result))
    return true;
  if (f.error.size() >= 18 && f.error.rfind("expression-parser-", 0) == 0 &&
      f.error.find(";expr=") == std::string::npos) {
    f.error += ";expr=" + printable_prefix(expression.text);
  } else if (!f.error.empty() && f.error.find(";exprhex=") == std::string::npos) {
    f.error += ";exprhex=" + hex_prefix(expression.text);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The statement loop.

enum class Flow : uint8_t { next, jump, finish, fail, end_call };

// Every statement returns one; only a failure carries a text, so the text is held apart and
// the common steps make and drop no string.
struct Step {
  Flow flow = Flow::next;
  size_t target = 0;
  std::unique_ptr<std::string> failure_code;

  std::string code() const { return failure_code ? *failure_code : std::string(); }
};

Step next() { return {}; }
Step jump(size_t target) { return {Flow::jump, target, nullptr}; }
Step failure(std::string code) {
  return {Flow::fail, 0, std::make_unique<std::string>(std::move(code))};
}
Step end_call(std::string code) {
  return {Flow::end_call, 0, std::make_unique<std::string>(std::move(code))};
}

// A failing statement: its own code, or the detailed text of the failed evaluation.
Step failed(Frame& f, const char* code) {
  if (!f.error.empty()) return failure(f.error);
  return failure(code);
}

bool count_step(Frame& f) {
  ++*f.steps;
  if ((*f.steps % kHeartbeatInterval) == 0) {
    if (profiling::OperationProgressObserver* observer =
            profiling::thread_runtime_state().progress_observer)
      observer->on_heartbeat();
  }
  return *f.steps <= kMaxExecutionSteps;
}

void assign_local(Frame& f, std::string_view name, RuntimeValue value) {
  f.locals.slot_for(name) = std::move(value);
}

Step execute_simple(Frame& f, const StatementPlan& plan, size_t index);

Step run_if(Frame& f, const StatementPlan& plan, size_t index) {
  if (!plan.structure_error.empty()) return end_call(plan.structure_error);
  StatementPlan& mutable_plan = const_cast<StatementPlan&>(plan);
  if (plan.end_if == kUnknown) mutable_plan.end_if = find_matching_end_if(*f.module, index);
  if (!f.branch_active()) {
    f.conditionals.push_back({false, false, false, static_cast<int32_t>(index), plan.end_if});
    return jump(plan.last_consumed + 1);
  }
  RuntimeValue value;
  if (!evaluate_statement_expression(f, *plan.condition, value, true))
    return failed(f, "expression-failed");
  const std::optional<bool> taken = try_get_boolean(value);
  if (!taken) return failure("expression-failed");
  f.conditionals.push_back({*taken, *taken, false, static_cast<int32_t>(index), plan.end_if});
  if (*taken && plan.trailing_plan) {
    Step step = execute_simple(f, *plan.trailing_plan, index);
    if (step.flow != Flow::next) return step;
  }
  return jump(plan.last_consumed + 1);
}

Step run_else_if(Frame& f, const StatementPlan& plan, size_t index) {
  if (f.conditionals.empty() || f.conditionals.back().in_else) return end_call("if-invalid-branch");
  if (!plan.structure_error.empty()) return end_call(plan.structure_error);
  ConditionalEntry& top = f.conditionals.back();
  const bool parent_active =
      f.conditionals.size() == 1 || f.conditionals[f.conditionals.size() - 2].current_taken;
  if (!parent_active || top.some_taken) {
    top.current_taken = false;
    return jump(plan.last_consumed + 1);
  }
  RuntimeValue value;
  if (!evaluate_statement_expression(f, *plan.condition, value, true))
    return failed(f, "expression-failed");
  const std::optional<bool> taken = try_get_boolean(value);
  if (!taken) return failure("expression-failed");
  f.conditionals.back().current_taken = *taken;
  if (*taken) f.conditionals.back().some_taken = true;
  if (*taken && plan.trailing_plan) {
    Step step = execute_simple(f, *plan.trailing_plan, index);
    if (step.flow != Flow::next) return step;
  }
  return jump(plan.last_consumed + 1);
}

Step run_else(Frame& f, const StatementPlan& plan, size_t index) {
  if (f.conditionals.empty() || f.conditionals.back().in_else) return end_call("if-invalid-branch");
  const bool parent_active =
      f.conditionals.size() == 1 || f.conditionals[f.conditionals.size() - 2].current_taken;
  ConditionalEntry& top = f.conditionals.back();
  top.current_taken = parent_active && !top.some_taken;
  top.some_taken = true;
  top.in_else = true;
  if (top.current_taken && plan.trailing_plan) return execute_simple(f, *plan.trailing_plan, index);
  return next();
}

Step run_while(Frame& f, const StatementPlan& plan, size_t index) {
  if (!plan.structure_error.empty()) return end_call(plan.structure_error);
  StatementPlan& mutable_plan = const_cast<StatementPlan&>(plan);
  if (plan.loop_end == kUnknown)
    mutable_plan.loop_end =
        find_loop_end(*f.module, plan.last_consumed, true, f.procedure->is_function);
  if (plan.loop_end < 0) return end_call("while-unterminated");
  if (!f.branch_active()) return jump(static_cast<size_t>(plan.loop_end) + 1);
  if (!count_step(f)) return end_call("execution-step-limit");
  RuntimeValue value;
  if (!evaluate_statement_expression(f, *plan.condition, value, true))
    return failed(f, "expression-failed");
  const std::optional<bool> go_on = try_get_boolean(value);
  if (!go_on) return failure("expression-failed");
  if (!*go_on) return jump(static_cast<size_t>(plan.loop_end) + 1);
  LoopEntry entry;
  entry.header = static_cast<int32_t>(index);
  entry.end = plan.loop_end;
  entry.conditional_depth = f.conditionals.size();
  f.loops.push_back(entry);
  return jump(plan.last_consumed + 1);
}

Step run_for(Frame& f, const StatementPlan& plan, size_t index) {
  if (!plan.structure_error.empty()) return end_call(plan.structure_error);
  StatementPlan& mutable_plan = const_cast<StatementPlan&>(plan);
  if (plan.loop_end == kUnknown)
    mutable_plan.loop_end = find_loop_end(*f.module, index, false, f.procedure->is_function);
  if (plan.loop_end < 0) return end_call("for-unterminated");
  if (!f.branch_active()) return jump(static_cast<size_t>(plan.loop_end) + 1);
  RuntimeValue start;
  RuntimeValue limit;
  if (!evaluate_statement_expression(f, *plan.start, start, true) ||
      !evaluate_statement_expression(f, *plan.limit, limit, true))
    return failed(f, "for-bound-invalid");
  LoopEntry entry;
  entry.header = static_cast<int32_t>(index);
  entry.end = plan.loop_end;
  entry.conditional_depth = f.conditionals.size();
  entry.is_for = true;
  if (start.kind() == runtime_kind::integer && limit.kind() == runtime_kind::integer) {
    if (start.integer() > limit.integer()) return jump(static_cast<size_t>(plan.loop_end) + 1);
    entry.current = start.integer();
    entry.limit = limit.integer();
  } else {
    if (!read_date_operand(start, entry.current_date) ||
        !read_date_operand(limit, entry.limit_date))
      return end_call("for-bound-invalid");
    if (value::compare_dates(entry.current_date, entry.limit_date) > 0)
      return jump(static_cast<size_t>(plan.loop_end) + 1);
    entry.date_loop = true;
  }
  entry.variable_slot = f.locals.add(plan.loop_variable, RuntimeValue()).first;
  f.locals.value(entry.variable_slot) = std::move(start);
  f.loops.push_back(entry);
  return next();
}

Step run_end_loop(Frame& f, size_t index) {
  if (f.loops.empty() || f.loops.back().end != static_cast<int32_t>(index))
    return end_call("loop-unexpected-end");
  LoopEntry& loop = f.loops.back();
  if (f.conditionals.size() != loop.conditional_depth) return end_call("if-unterminated");
  if (!loop.is_for) {
    const auto header = static_cast<size_t>(loop.header);
    f.loops.pop_back();
    return jump(header);
  }
  if (!loop.date_loop) {
    if (loop.current < loop.limit) {
      ++loop.current;
      f.locals.value(loop.variable_slot) = RuntimeValue::from_integer(loop.current);
      return jump(static_cast<size_t>(loop.header) + 1);
    }
    f.loops.pop_back();
    return next();
  }
  if (value::compare_dates(loop.current_date, loop.limit_date) < 0) {
    value::V7Date moved;
    if (!value::add_days_to_date(loop.current_date, 1, moved))
      return end_call("for-date-range-overflow");
    loop.current_date = moved;
    f.locals.value(loop.variable_slot) = make_date_runtime_value(moved);
    return jump(static_cast<size_t>(loop.header) + 1);
  }
  f.loops.pop_back();
  return next();
}

bool strictly_between(uint32_t line, int32_t low, int32_t high) {
  return static_cast<int64_t>(line) > low && static_cast<int64_t>(line) < high;
}

Step run_goto(Frame& f, const StatementPlan& plan) {
  if (!plan.label) return end_call("goto-label-invalid");
  const auto found = f.procedure->metadata->labels.find(*plan.label);
  if (found == f.procedure->metadata->labels.end()) return end_call("goto-label-undefined");
  if (!count_step(f)) return end_call("execution-step-limit");
  const LabelPlace& place = found->second;
  while (!f.conditionals.empty() &&
         !strictly_between(place.statement, f.conditionals.back().if_index,
                           f.conditionals.back().end_if))
    f.conditionals.pop_back();
  while (!f.loops.empty() &&
         !strictly_between(place.statement, f.loops.back().header, f.loops.back().end))
    f.loops.pop_back();
  while (!f.tries.empty() &&
         !strictly_between(place.statement, f.tries.back().try_index, f.tries.back().end))
    f.tries.pop_back();
  if (static_cast<int32_t>(f.conditionals.size()) != place.if_depth ||
      static_cast<int32_t>(f.loops.size()) != place.loop_depth ||
      static_cast<int32_t>(f.tries.size()) != place.try_depth)
    return end_call("goto-scope-entry-unsupported");
  return jump(place.statement);
}

Step run_declaration(Frame& f, const StatementPlan& plan) {
  const std::optional<size_t> word = is_variable_declaration(plan.text);
  const std::string_view rest = trim_blanks_view(std::string_view(plan.text).substr(*word));
  if (rest.empty()) return end_call("declaration-invalid");
  size_t start = 0;
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string_view::npos) comma = rest.size();
    const std::string item = trim_blanks(rest.substr(start, comma - start));
    start = comma + 1;
    const size_t bracket = item.find('[');
    if (bracket != std::string::npos && bracket > 0 && item.back() == ']') {
      const std::string bound = item.substr(bracket + 1, item.size() - bracket - 2);
      const std::optional<int64_t> n =
          is_all_digits(bound) ? value::parse_int64_exact(bound) : std::nullopt;
      if (!n || *n < 1 || *n > 1024) return end_call("declaration-array-invalid:" + item);
      const std::string name = fold(std::string_view(item).substr(0, bracket));
      if (name.empty() || !is_identifier_text(name) || f.locals.find_index(name) >= 0)
        return end_call("declaration-invalid:" + item);
      const auto first = static_cast<int32_t>(f.locals.size());
      for (int64_t k = 0; k <= *n; ++k) {
        const std::string slot = name + "[" + std::to_string(k) + "]";
        if (f.locals.find_index(slot) >= 0) return end_call("declaration-invalid:" + item);
        f.locals.append(slot, RuntimeValue());
      }
      if (!f.locals.declare_array(name, first, static_cast<int32_t>(*n + 1)))
        return end_call("declaration-array-invalid:" + item);
      continue;
    }
    const std::string name = fold(item);
    if (name.empty() || !is_identifier_text(item) || f.locals.find_index(name) >= 0)
      return end_call("declaration-invalid:" + item);
    f.locals.append(name, RuntimeValue());
  }
  return next();
}

std::optional<int64_t> element_index(Frame& f, const StatementPlan& plan) {
  const std::string& text = plan.index_text;
  if (!text.empty() && is_all_digits(text)) return plan.index_constant;
  if (!plan.index_folded.empty()) {
    const int32_t slot = f.locals.find_hinted(plan.index_folded, plan.index_hash, plan.index_hint);
    if (slot >= 0) {
      if (std::optional<int64_t> index = to_integer_index(f.locals.value(slot))) return index;
    }
  }
  const SharedExpression expression = expression_for(*f.module, text);
  RuntimeValue value;
  if (!evaluate_statement_expression(f, *expression, value, true)) return std::nullopt;
  return to_integer_index(value);
}

// Whether the context holds the assigned name (a form attribute, a module variable). Names the
// body assigns are asked too: otherwise a write to a context's variable would only make a local
// and be lost. The answer is kept for the run.
bool context_takes_assignment(Frame& f, const std::string& name) {
  std::unordered_map<std::string, bool>& cache =
      f.run->assignable_names ? *f.run->assignable_names : f.local_assignable;
  const auto cached = cache.find(name);
  if (cached != cache.end()) return cached->second;
  const bool module_variable =
      f.run->module_variables && f.run->module_variables->find_index(name) >= 0;
  const bool answer = module_variable || f.run->context->can_assign(name);
  cache.emplace(name, answer);
  return answer;
}

Step run_assignment(Frame& f, const StatementPlan& plan, size_t index) {
  if (!plan.structure_error.empty()) return end_call(plan.structure_error);
  RuntimeValue value;
  if (!evaluate_statement_expression(f, *plan.expression, value, true))
    return failed(f, "expression-failed");
  IRuntimeContext* context = f.run->context;
  if (plan.target_kind == TargetKind::member) {
    if (!context) return end_call("assignment-invalid");
    RuntimeValue receiver;
    if (!evaluate_statement_expression(f, *plan.receiver, receiver, true))
      return failed(f, "assignment-receiver-failed");
    if (receiver.kind() != runtime_kind::object)
      return failure("runtime-member-receiver-not-object");
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = std::string(receiver.context());
    request.owner = std::string(receiver.text());
    request.member = plan.member;
    request.arguments.push_back(std::move(value));
    request.assigns = true;
    RuntimeResponse response;
    // Linked fast path: the record found when the module was prepared, else the receiver's
    // type with the member name.
    const LinkedMethodDescriptor* linked = nullptr;
    bool by_name = false;
    if (const PropertyWriteRecord* record =
            find_property_write_record(f.module->linked_calls, static_cast<uint32_t>(index))) {
      linked = find_linked_method_descriptor(record->owner_kind, record->member_id);
    }
    if (!linked) {
      linked =
          find_unique_linked_method(request.name, plan.member, linked_call_form::property_write, 1);
      by_name = true;
    }
    if (linked && linked_method_accepts(*linked, linked_call_form::property_write, 1)) {
      RegisteredCallDescriptor descriptor;
      descriptor.first_mode = 1;
      descriptor.second_mode = 2;
      descriptor.owner_kind = linked->owner_kind;
      descriptor.member_id = linked->member_id;
      if (by_name) {
        descriptor.russian_name = std::string(linked->member_name);
        descriptor.english_name = std::string(linked->member_name);
      }
      context->call_registered(response, descriptor, request);
      if (!response.handled) response = RuntimeResponse();
    }
    static const ArgumentNames kNoNames;
    if (!response.handled) {
      context->call_object_member(
          response,
          MemberCallView{receiver, plan.member, request.arguments, kNoNames, {}, false, true});
    }
    if (!response.handled) {
      response = RuntimeResponse();
      context->call(response, request);
    }
    if (!response.handled) return failure(std::string(kRuntimeContextUnhandled));
    if (!response.ok) return failure(response.code);
    return next();
  }
  std::string element_name;
  std::string_view name = plan.target_name;
  uint32_t hash = plan.target_hash;
  if (plan.target_kind == TargetKind::element) {
    const std::optional<int64_t> index = element_index(f, plan);
    if (!index) return failed(f, "array-index-not-integer");
    if (const std::optional<NamedValueTable::ArrayRange> range =
            f.locals.find_array(plan.target_name)) {
      if (*index < 0 || *index >= range->count) return failure("array-index-out-of-range");
      f.locals.value(range->first + static_cast<int32_t>(*index)) = std::move(value);
      return next();
    }
    element_name = plan.target_name + "[" + std::to_string(*index) + "]";
    name = element_name;
    hash = fnv1a32(element_name);
  }
  const int32_t slot = plan.target_kind == TargetKind::name
                           ? f.locals.find_hinted(name, hash, plan.target_hint)
                           : f.locals.find_hashed(name, hash);
  if (slot >= 0) {
    f.locals.value(slot) = std::move(value);
    // Only parameters give by-reference results; other locals need not be remembered.
    if (static_cast<size_t>(slot) < f.procedure->parameters.size())
      f.assigned.insert(std::string(name));
    return next();
  }
  const std::string owned(name);
  if (context && context_takes_assignment(f, owned)) {
    RuntimeRequest request;
    request.name = owned;
    request.member = "__set";
    request.arguments.push_back(value);
    RuntimeResponse response;
    context->call(response, request);
    if (response.handled && !response.ok) return failure(response.code);
    const bool module_variable =
        f.run->module_variables && f.run->module_variables->find_index(owned) >= 0;
    if (response.handled && !module_variable) return next();
  }
  assign_local(f, owned, std::move(value));
  f.assigned.insert(owned);
  return next();
}

// A simple statement whose step has been counted.
Step execute_counted(Frame& f, const StatementPlan& plan, size_t index) {
  switch (plan.kind) {
    case StatementKind::declaration:
      return run_declaration(f, plan);
    case StatementKind::return_: {
      if (plan.expression &&
          !evaluate_statement_expression(f, *plan.expression, *f.return_value, true))
        return failed(f, "expression-failed");
      return {Flow::finish, 0, nullptr};
    }
    case StatementKind::continue_: {
      if (f.loops.empty()) return end_call("continue-outside-loop");
      f.conditionals.resize(std::min(f.conditionals.size(), f.loops.back().conditional_depth));
      return jump(static_cast<size_t>(f.loops.back().end));
    }
    case StatementKind::break_: {
      if (f.loops.empty()) return end_call("break-outside-loop");
      const LoopEntry loop = f.loops.back();
      f.loops.pop_back();
      f.conditionals.resize(std::min(f.conditionals.size(), loop.conditional_depth));
      return jump(static_cast<size_t>(loop.end) + 1);
    }
    case StatementKind::lone_loop:
      return end_call("unsupported_construct");
    case StatementKind::assignment:
      return run_assignment(f, plan, index);
    case StatementKind::call: {
      RuntimeValue ignored;
      if (!evaluate_statement_expression(f, *plan.expression, ignored, false))
        return failed(f, "local-call-failed");
      return next();
    }
    default:
      return end_call("statement-unsupported;procedure=" + std::string(f.procedure_name) +
                      ";source-line=" + std::to_string(f.module->statement_number(index)) +
                      ";source=" + plan.text);
  }
}

Step execute_simple(Frame& f, const StatementPlan& plan, size_t index) {
  switch (plan.kind) {
    case StatementKind::empty:
      return next();
    case StatementKind::end_if:
      if (f.conditionals.empty()) return end_call("if-unexpected-end");
      f.conditionals.pop_back();
      return next();
    case StatementKind::end_loop:
      return run_end_loop(f, index);
    default:
      break;
  }
  if (!count_step(f)) return end_call("execution-step-limit");
  return execute_counted(f, plan, index);
}

// The try machinery: the target to continue after, or nothing when no entry takes the error.
std::optional<size_t> raise_to_try_handler(Frame& f, const std::string& error) {
  while (!f.tries.empty()) {
    TryEntry& top = f.tries.back();
    if (top.in_handler) {
      f.tries.pop_back();
      continue;
    }
    f.conditionals.resize(std::min(f.conditionals.size(), top.conditional_depth));
    f.loops.resize(std::min(f.loops.size(), top.loop_depth));
    if (top.handler == top.end) {
      const auto end = static_cast<size_t>(top.end);
      f.tries.pop_back();
      return end;
    }
    top.in_handler = true;
    f.error_description = error;
    return static_cast<size_t>(top.handler);
  }
  return std::nullopt;
}

Step execute_statement(Frame& f, const StatementPlan& plan, size_t index) {
  switch (plan.kind) {
    // The most frequent statements go straight to their work.
    case StatementKind::assignment:
    case StatementKind::call:
    case StatementKind::return_:
      if (!f.branch_active()) return next();
      if (!count_step(f)) return end_call("execution-step-limit");
      return execute_counted(f, plan, index);
    case StatementKind::if_:
      return run_if(f, plan, index);
    case StatementKind::else_if:
      return run_else_if(f, plan, index);
    case StatementKind::end_if:
      if (f.conditionals.empty()) return end_call("if-unexpected-end");
      f.conditionals.pop_back();
      return next();
    case StatementKind::else_:
      return run_else(f, plan, index);
    case StatementKind::while_:
      return run_while(f, plan, index);
    case StatementKind::for_:
      return run_for(f, plan, index);
    case StatementKind::end_loop:
      if (!f.branch_active()) return next();
      return run_end_loop(f, index);
    case StatementKind::empty:
      return next();
    default:
      break;
  }
  if (!f.branch_active()) return next();
  switch (plan.kind) {
    case StatementKind::go_to:
      return run_goto(f, plan);
    case StatementKind::try_: {
      if (!count_step(f)) return end_call("execution-step-limit");
      StatementPlan& mutable_plan = const_cast<StatementPlan&>(plan);
      if (plan.try_end == kUnknown) find_try_partners(*f.module, index, mutable_plan);
      if (plan.try_handler < 0 || plan.try_end < 0) return end_call("try-unterminated");
      f.tries.push_back({static_cast<int32_t>(index), plan.try_handler, plan.try_end,
                         f.conditionals.size(), f.loops.size(), false});
      return next();
    }
    case StatementKind::except: {
      if (!count_step(f)) return end_call("execution-step-limit");
      if (f.tries.empty()) return end_call("try-unexpected-exception");
      const auto end = static_cast<size_t>(f.tries.back().end);
      f.tries.pop_back();
      return jump(end + 1);
    }
    case StatementKind::end_try:
      if (!count_step(f)) return end_call("execution-step-limit");
      if (f.tries.empty()) return end_call("try-unexpected-end");
      f.tries.pop_back();
      return next();
    default:
      return execute_simple(f, plan, index);
  }
}

SourceProcedureResult fail_result(std::string code, int32_t line, int32_t line_flag) {
  SourceProcedureResult result;
  result.code = std::move(code);
  result.line = line;
  result.line_flag = line_flag;
  return result;
}

}  // namespace

SourceProcedureResult execute_source_procedure(const SourceExecution& run) {
  profiling::PhaseSpan frame_span("procedure.frame");
  if (run.depth > kMaxCallDepth) return fail_result("call-depth-limit", 0, 0);
  const PreparedTextModule& module = *run.module;
  std::optional<uint32_t> header;
  const CallName* called_name = nullptr;
  if (run.use_procedure_index) {
    const CallName& called = run.resolved_name ? *static_cast<const CallName*>(run.resolved_name)
                                               : call_name(module, run.name);
    if (called.folded.empty()) return fail_result("procedure-not-found", 0, 0);
    header = called.header;
    called_name = &called;
  } else {
    const std::string folded = fold(run.name);
    if (folded.empty()) return fail_result("procedure-not-found", 0, 0);
    header = find_header(module, folded, 0);
  }
  if (!header || *header + 1 >= module.statements.size())
    return fail_result("procedure-not-found", 0, 0);
  if (called_name && !called_name->plan)
    const_cast<CallName*>(called_name)->plan = &procedure_plan(module, *header);
  const ProcedurePlan& procedure = called_name
                                       ? *static_cast<const ProcedurePlan*>(called_name->plan)
                                       : procedure_plan(module, *header);
  const int32_t header_line = module.statement_number(*header);
  if (!procedure.error.empty()) return fail_result(procedure.error, header_line, 1);
  const size_t argument_count = run.arguments ? run.arguments->size() : 0;
  bool mismatch = argument_count > procedure.parameters.size();
  for (size_t i = argument_count; !mismatch && i < procedure.parameters.size(); ++i) {
    if (!procedure.parameters[i].has_default) mismatch = true;
  }
  if (mismatch) {
    SourceProcedureResult result = fail_result("parameters-mismatch", header_line, 1);
    result.entry_signature = run.depth == 0;
    return result;
  }
  if (procedure.metadata->label_error_kind != label_error::none) {
    return fail_result(procedure.metadata->label_error_kind == label_error::invalid
                           ? "label-invalid"
                           : "label-duplicate",
                       module.statement_number(procedure.metadata->label_error_statement - 1), 1);
  }

  FrameLease lease;
  const ActiveEntryScope active({&module, *header});
  Frame& f = *lease.frame;
  f.run = &run;
  f.module = &module;
  f.procedure = &procedure;
  f.procedure_name = run.name;
  uint32_t local_steps = 0;
  f.steps = run.step_counter ? run.step_counter : &local_steps;
  const size_t module_variable_count = run.module_variables ? run.module_variables->size() : 0;
  // The frame's table still names this procedure's parameters when it served it last and got no
  // other name since.
  const bool parameters_named =
      f.bound_procedure == procedure.serial && f.bound_layout == f.locals.layout();
  if (!parameters_named) {
    f.locals.clear();
    f.locals.reserve(procedure.parameters.size() + module_variable_count + 8);
  }
  for (size_t i = 0; i < procedure.parameters.size(); ++i) {
    const ParameterDeclaration& parameter = procedure.parameters[i];
    const RuntimeValue* given = i < argument_count ? &(*run.arguments)[i] : nullptr;
    const bool take_default = parameter.has_default &&
                              (!given || (given->kind() == runtime_kind::none && !given->typed()));
    const RuntimeValue& value = take_default ? parameter.default_value : given ? *given : kNoValue;
    if (parameters_named) {
      copy_value(f.locals.value(static_cast<int32_t>(i)), value);
    } else {
      f.locals.append_hashed(parameter.name, parameter.hash, value);
    }
  }
  f.bound_procedure = procedure.serial;
  f.bound_layout = f.locals.layout();
  if (module_variable_count > 0) f.module_map = run.module_variables->copy_into(f.locals);
  prepare_cursor(f);
  // Entering an event procedure the diagnostics follow is written to the value trace.
  if (value::thread_name_set_contains_second(run.name.data(), run.name.size())) {
    value::append_value_trace_line(
        "form-context-method-enter;executor=source;method=" + std::string(run.name) + ";" +
        describe_runtime_arguments(run.arguments ? run.arguments->data() : nullptr,
                                   argument_count));
  }

  std::string body_span_name;
  if (interpreter_run_state().per_procedure_spans)
    body_span_name = "procedure.body:" + std::string(run.name);
  profiling::PhaseSpan body_span(body_span_name.empty() ? std::string_view("procedure.body")
                                                        : std::string_view(body_span_name));
  SourceProcedureResult result;
  f.return_value = &result.value;
  size_t i = *header + 1;
  while (i < module.statements.size()) {
    const StatementPlan& plan = plan_at(module, i);
    if (is_end_of(plan, procedure.is_function)) {
      if (!f.conditionals.empty())
        return fail_result("if-unterminated", module.statement_number(i), 1);
      break;
    }
    Step step = execute_statement(f, plan, i);
    if (step.flow == Flow::next) {
      ++result.executed;
      ++i;
      continue;
    }
    if (step.flow == Flow::jump) {
      ++result.executed;
      i = step.target;
      continue;
    }
    if (step.flow == Flow::finish) {
      ++result.executed;
      break;
    }
    if (step.flow == Flow::fail) {
      if (std::optional<size_t> target = raise_to_try_handler(f, step.code())) {
        i = *target + 1;
        continue;
      }
    }
    return fail_result(step.code(), module.statement_number(i), 1);
  }
  if (i >= module.statements.size()) {
    return fail_result(f.conditionals.empty() ? "unterminated-procedure" : "if-unterminated",
                       module.statement_number(module.statements.size() - 1), 1);
  }
  collect_reference_results(f);
  return result;
}

}  // namespace pelmora77::module
