// One-time preparation of module text and the per-thread cache of prepared modules.
#include "language/source/prepared_module.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>

#include "core/profiling/phase_span.h"
#include "language/source/linked_functions.h"
#include "platform/sha256.h"

namespace pelmora77::module {

namespace {

constexpr std::string_view kInitializationName = "__Pelmora77ModuleInitialize";

std::string sha256_hex(std::string_view text) {
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest) !=
      platform::Sha256Status::ok)
    return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool prepared_starts_folded(std::string_view text, std::string_view keyword) {
  return text.size() >= keyword.size() && fold(text.substr(0, keyword.size())) == fold(keyword);
}

// The procedure name of a header statement ("Процедура Имя(" ...), folded; empty when none.
std::string header_name(std::string_view statement, bool& is_function) {
  std::string_view rest;
  if (prepared_starts_folded(statement, "Процедура ")) {
    rest = statement.substr(std::string_view("Процедура ").size());
    is_function = false;
  } else if (prepared_starts_folded(statement, "Функция ")) {
    rest = statement.substr(std::string_view("Функция ").size());
    is_function = true;
  } else {
    return {};
  }
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  const size_t end = rest.find_first_of("( \t");
  if (end == std::string_view::npos) return {};
  return fold(rest.substr(0, end));
}

bool header_exported(std::string_view statement) {
  const std::string_view text = strip_comment(statement);
  bool in_string = false;
  size_t close = std::string_view::npos;
  bool opened = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') in_string = !in_string;
    if (in_string) continue;
    if (text[i] == '(') opened = true;
    if (text[i] == ')' && opened) {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) return false;
  std::string_view rest = text.substr(close + 1);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && !is_identifier_byte(static_cast<unsigned char>(rest[i]))) ++i;
    size_t end = i;
    while (end < rest.size() && is_identifier_byte(static_cast<unsigned char>(rest[end]))) ++end;
    const std::string word = fold(rest.substr(i, end - i));
    if (word == fold("Экспорт") || word == "export") return true;
    i = end;
  }
  return false;
}

bool is_end_of_method(std::string_view folded_statement, bool is_function) {
  return folded_statement == fold(is_function ? "КонецФункции" : "КонецПроцедуры");
}

std::string body_statement(std::string_view statement) {
  return std::string(drop_semicolon(trim_blanks_view(strip_comment(statement))));
}

void declare_module_variables(std::string_view statement, PreparedTextModule& module) {
  const std::optional<size_t> word = is_variable_declaration(statement);
  std::string_view rest = drop_semicolon(trim_blanks_view(statement.substr(*word)));
  size_t start = 0;
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string_view::npos) comma = rest.size();
    std::string item = trim_blanks(rest.substr(start, comma - start));
    start = comma + 1;
    if (item.find_first_of(" \t") != std::string::npos) {
      const size_t last_blank = item.find_last_of(" \t");
      const std::string last = fold(std::string_view(item).substr(last_blank + 1));
      if (last == "export" || last == fold("Экспорт"))
        item = trim_blanks(item.substr(0, last_blank));
    }
    if (item.empty()) continue;
    const size_t bracket = item.find('[');
    if (bracket != std::string::npos && bracket > 0 && item.back() == ']') {
      const std::string base = fold(std::string_view(item).substr(0, bracket));
      const std::string_view bound =
          std::string_view(item).substr(bracket + 1, item.size() - bracket - 2);
      if (!bound.empty() && bound.size() <= 4 && is_all_digits(bound) &&
          std::stoi(std::string(bound)) <= 1024) {
        const int32_t n = std::stoi(std::string(bound));
        module.arrays.push_back(
            {base, static_cast<int32_t>(module.module_variable_slots.size()), n + 1});
        for (int32_t k = 0; k <= n; ++k)
          module.module_variable_slots.push_back(base + "[" + std::to_string(k) + "]");
      } else {
        module.module_variable_slots.push_back(base);
      }
      continue;
    }
    module.module_variable_slots.push_back(fold(item));
  }
}

// The expression texts of one statement that the executor will evaluate.
void statement_expressions(std::string_view statement, std::vector<std::string>& out) {
  std::string text = body_statement(statement);
  if (text.empty() || text.rfind("//", 0) == 0) return;
  if (prepared_starts_folded(text, "Процедура ") || prepared_starts_folded(text, "Функция ") ||
      is_variable_declaration(text))
    return;
  auto between = [&text, &out](size_t from, std::string_view first, std::string_view second) {
    size_t end = text.find(first, from);
    if (end == std::string::npos) end = text.find(second, from);
    if (end == std::string::npos) return;
    out.push_back(trim_blanks(std::string_view(text).substr(from, end - from)));
  };
  if (is_keyword_statement(text, "ИначеЕсли")) {
    between(std::string_view("ИначеЕсли").size(), " Тогда", " тогда");
    return;
  }
  if (is_keyword_statement(text, "Если")) {
    between(std::string_view("Если").size(), " Тогда", " тогда");
    return;
  }
  if (starts_with_word_folded(text, "Пока")) {
    between(std::string_view("Пока").size(), " Цикл", " цикл");
    return;
  }
  if (starts_with_word_folded(text, "Для")) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return;
    size_t to = text.find(" По ", equals);
    if (to == std::string::npos) to = text.find(" по ", equals);
    if (to == std::string::npos) return;
    out.push_back(trim_blanks(std::string_view(text).substr(equals + 1, to - equals - 1)));
    between(to + std::string_view(" По ").size(), " Цикл", " цикл");
    return;
  }
  if (prepared_starts_folded(text, "Возврат")) {
    out.push_back(trim_blanks(std::string_view(text).substr(std::string_view("Возврат").size())));
    return;
  }
  if (const std::optional<size_t> equals = find_assignment(text)) {
    out.push_back(trim_blanks(std::string_view(text).substr(*equals + 1)));
    const std::string target = trim_blanks(std::string_view(text).substr(0, *equals));
    const size_t dot = target.rfind('.');
    if (dot != std::string::npos) out.push_back(trim_blanks(target.substr(0, dot)));
    return;
  }
  if (prepared_starts_folded(text, "Иначе ") && !is_keyword_statement(text, "ИначеЕсли")) {
    statement_expressions(
        trim_blanks(std::string_view(text).substr(std::string_view("Иначе").size())), out);
    return;
  }
  if (text.find('(') != std::string::npos) out.push_back(text);
}

struct CacheEntry {
  SharedPreparedModule module;
  bool has_body = false;
};

std::deque<CacheEntry>& thread_cache() {
  thread_local std::deque<CacheEntry> cache;
  return cache;
}

}  // namespace

SharedExpression make_cached_expression(std::string_view text) {
  auto expression = std::make_shared<CachedExpression>();
  expression->text = std::string(text);
  expression->tokens = tokenize_expression(text);
  expression->tree =
      ExpressionTreeBuilder::build(expression->tokens, kUnlimitedTreeBudget, &expression->failure);
  return expression;
}

const MethodMetadata* PreparedTextModule::metadata_for(uint32_t header) const {
  const auto it = std::lower_bound(
      method_metadata.begin(), method_metadata.end(), header,
      [](const MethodMetadata& record, uint32_t value) { return record.header < value; });
  return it != method_metadata.end() && it->header == header ? &*it : nullptr;
}

namespace {

MethodMetadataBudget& metadata_budget(MethodMetadata& record, uint32_t byte_limit) {
  if (!record.budget) {
    record.budget = std::make_shared<MethodMetadataBudget>();
    record.budget->limit = byte_limit;
  }
  return *record.budget;
}

}  // namespace

void collect_method_locals(const std::vector<std::string>& statements, size_t header,
                           bool is_function, MethodMetadata& record, uint32_t byte_limit) {
  MethodMetadataBudget& budget = metadata_budget(record, byte_limit);
  for (size_t i = header + 1; i < statements.size(); ++i) {
    const std::string text = body_statement(statements[i]);
    if (is_end_of_method(fold(text), is_function)) return;
    const std::optional<size_t> equals = find_assignment(text);
    if (!equals) continue;
    const std::string_view target = trim_blanks_view(std::string_view(text).substr(0, *equals));
    if (target.empty() || target.find('.') != std::string_view::npos) continue;
    const size_t bracket = target.find('[');
    const std::string_view base = target.substr(0, bracket);
    if (base.empty() || !is_identifier_text(base)) continue;
    if (bracket != std::string_view::npos && (target.back() != ']' || target.size() - bracket <= 2))
      continue;
    std::string name = fold(target);
    if (name.empty() || record.local_names.count(name)) continue;
    if (!budget.charge(static_cast<uint32_t>(name.capacity() + 1))) {
      record.unusable = true;
      return;
    }
    record.local_names.insert(std::move(name));
  }
}

void collect_method_labels(const std::vector<std::string>& statements, size_t header,
                           bool is_function, MethodMetadata& record, uint32_t byte_limit) {
  int32_t if_depth = 0;
  int32_t loop_depth = 0;
  int32_t try_depth = 0;
  MethodMetadataBudget& budget = metadata_budget(record, byte_limit);
  for (size_t i = header + 1; i < statements.size(); ++i) {
    const std::string text = body_statement(statements[i]);
    const std::string folded = fold(text);
    if (is_end_of_method(folded, is_function)) return;
    if (!text.empty() && text[0] == '~') {
      const std::optional<std::string> name = parse_label(text, true);
      if (!name || record.labels.count(*name)) {
        record.label_error_kind = name ? label_error::duplicate : label_error::invalid;
        record.label_error_statement = static_cast<uint32_t>(i + 1);
        return;
      }
      if (!budget.charge(static_cast<uint32_t>(name->capacity() + 1))) {
        record.unusable = true;
        return;
      }
      record.labels[*name] = {static_cast<uint32_t>(i), if_depth, loop_depth, try_depth};
      continue;
    }
    if (is_keyword_statement(text, "Если") && folded != fold("Если")) {
      ++if_depth;
    } else if (folded == fold("КонецЕсли")) {
      if (if_depth > 0) --if_depth;
    } else if (is_loop_header(text)) {
      ++loop_depth;
    } else if (folded == fold("КонецЦикла")) {
      if (loop_depth > 0) --loop_depth;
    } else if (folded == fold("Попытка")) {
      ++try_depth;
    } else if (folded == fold("КонецПопытки")) {
      if (try_depth > 0) --try_depth;
    }
  }
}

void pretokenize_statements(const std::vector<std::string>& statements, ExpressionCache& cache,
                            uint32_t& used_bytes) {
  std::vector<std::string> expressions;
  for (const std::string& statement : statements) {
    expressions.clear();
    statement_expressions(statement, expressions);
    for (std::string& expression : expressions) {
      std::string text(drop_semicolon(trim_blanks_view(expression)));
      if (text.empty() || cache.count(text)) continue;
      if (used_bytes >= kModuleByteBudget || text.size() > kModuleByteBudget - used_bytes) continue;
      SharedExpression prepared = make_cached_expression(text);
      uint64_t cost = text.size() + 28ull * prepared->tokens.capacity() + 44;
      for (const SourceToken& token : prepared->tokens) cost += token.text.capacity();
      if (prepared->tree) cost += 28 + 44ull * prepared->tree->nodes.capacity();
      if (cost > kModuleByteBudget - used_bytes) continue;
      used_bytes += static_cast<uint32_t>(cost);
      cache.emplace(std::move(text), std::move(prepared));
    }
  }
}

FootprintComponents compute_procedure_footprints(const std::vector<std::vector<int32_t>>& calls,
                                                 const std::vector<std::vector<int32_t>>& uses) {
  const size_t n = calls.size();
  // Kosaraju: finishing order by iterative depth-first search, then the reversed graph.
  std::vector<int32_t> order;
  std::vector<bool> seen(n, false);
  for (size_t start = 0; start < n; ++start) {
    if (seen[start]) continue;
    std::vector<std::pair<int32_t, size_t>> stack{{static_cast<int32_t>(start), 0}};
    seen[start] = true;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      const auto& edges = calls[static_cast<size_t>(node)];
      if (next < edges.size()) {
        const int32_t target = edges[next++];
        if (!seen[static_cast<size_t>(target)]) {
          seen[static_cast<size_t>(target)] = true;
          stack.push_back({target, 0});
        }
        continue;
      }
      order.push_back(node);
      stack.pop_back();
    }
  }
  std::vector<std::vector<int32_t>> reversed(n);
  for (size_t from = 0; from < n; ++from)
    for (const int32_t to : calls[from])
      reversed[static_cast<size_t>(to)].push_back(static_cast<int32_t>(from));
  FootprintComponents result;
  result.component_of.assign(n, -1);
  int32_t components = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (result.component_of[static_cast<size_t>(*it)] >= 0) continue;
    std::vector<int32_t> stack{*it};
    result.component_of[static_cast<size_t>(*it)] = components;
    while (!stack.empty()) {
      const int32_t node = stack.back();
      stack.pop_back();
      for (const int32_t from : reversed[static_cast<size_t>(node)]) {
        if (result.component_of[static_cast<size_t>(from)] >= 0) continue;
        result.component_of[static_cast<size_t>(from)] = components;
        stack.push_back(from);
      }
    }
    ++components;
  }
  result.uses.assign(static_cast<size_t>(components), {});
  for (size_t p = 0; p < n; ++p) {
    auto& set = result.uses[static_cast<size_t>(result.component_of[p])];
    set.insert(set.end(), uses[p].begin(), uses[p].end());
  }
  // Components are numbered so that a callee's component comes after its callers' ones (the
  // order of discovery on the reversed graph), so walking back to front sees callees first.
  for (int32_t c = components - 1; c >= 0; --c) {
    auto& set = result.uses[static_cast<size_t>(c)];
    for (size_t p = 0; p < n; ++p) {
      if (result.component_of[p] != c) continue;
      for (const int32_t callee : calls[p]) {
        const int32_t other = result.component_of[static_cast<size_t>(callee)];
        if (other == c) continue;
        const auto& more = result.uses[static_cast<size_t>(other)];
        set.insert(set.end(), more.begin(), more.end());
      }
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
  }
  return result;
}

namespace {

void build_footprints(PreparedTextModule& module) {
  // Variables numbered in order of first declaration; an array counts once.
  std::vector<std::string> variables;
  std::unordered_map<std::string, int32_t> variable_number;
  std::unordered_map<std::string, const ModuleArray*> array_of;
  for (const ModuleArray& array : module.arrays) array_of[array.name] = &array;
  for (const std::string& slot : module.module_variable_slots) {
    const size_t bracket = slot.find('[');
    const std::string base =
        bracket == std::string::npos || !array_of.count(slot.substr(0, bracket))
            ? slot
            : slot.substr(0, bracket);
    if (variable_number.emplace(base, static_cast<int32_t>(variables.size())).second)
      variables.push_back(base);
  }
  std::vector<std::string> names;
  std::vector<uint32_t> headers;
  std::unordered_map<std::string, int32_t> procedure_number;
  for (const auto& [name, header] : module.procedures) {
    if (!module.entry_points.count(name)) continue;
    procedure_number[name] = static_cast<int32_t>(names.size());
    names.push_back(name);
    headers.push_back(module.entry_points.at(name));
  }
  std::vector<std::vector<int32_t>> calls(names.size());
  std::vector<std::vector<int32_t>> uses(names.size());
  for (size_t p = 0; p < names.size(); ++p) {
    std::unordered_set<std::string> words;
    std::unordered_set<std::string> indexed;
    bool is_function = false;
    header_name(module.statements[headers[p]], is_function);
    for (size_t i = headers[p]; i < module.statements.size(); ++i) {
      if (i > headers[p] &&
          is_end_of_method(fold(body_statement(module.statements[i])), is_function))
        break;
      collect_identifiers(module.statements[i], words, indexed);
    }
    for (const std::string& word : words) {
      if (const auto v = variable_number.find(word); v != variable_number.end()) {
        uses[p].push_back(v->second * 2 + (indexed.count(word) ? 1 : 0));
        if (indexed.count(word)) uses[p].push_back(v->second * 2);
      }
      if (const auto callee = procedure_number.find(word); callee != procedure_number.end())
        calls[p].push_back(callee->second);
    }
  }
  const FootprintComponents components = compute_procedure_footprints(calls, uses);
  std::vector<std::shared_ptr<const ProcedureFootprint>> per_component;
  for (const auto& used : components.uses) {
    auto footprint = std::make_shared<ProcedureFootprint>();
    std::vector<std::string> slot_names;
    std::vector<ModuleArray> arrays;
    for (const int32_t code : used) {
      const std::string& name = variables[static_cast<size_t>(code / 2)];
      const auto array = array_of.find(name);
      if (code % 2 == 1 && array != array_of.end()) {
        for (int32_t k = 0; k < array->second->count; ++k)
          slot_names.push_back(name + "[" + std::to_string(k) + "]");
        arrays.push_back({name, 0, array->second->count});
      } else if (array == array_of.end()) {
        slot_names.push_back(name);
      }
    }
    std::sort(slot_names.begin(), slot_names.end());
    slot_names.erase(std::unique(slot_names.begin(), slot_names.end()), slot_names.end());
    for (ModuleArray& array : arrays) {
      const auto first = std::lower_bound(slot_names.begin(), slot_names.end(), array.name + "[0]");
      array.first = static_cast<int32_t>(first - slot_names.begin());
    }
    // Slots of one array sort as text ([10] before [2]); keep them consecutive and in order.
    for (ModuleArray& array : arrays) {
      std::vector<std::string> kept;
      for (const std::string& slot : slot_names)
        if (slot.rfind(array.name + "[", 0) != 0) kept.push_back(slot);
      array.first = static_cast<int32_t>(kept.size());
      for (int32_t k = 0; k < array.count; ++k)
        kept.push_back(array.name + "[" + std::to_string(k) + "]");
      slot_names = std::move(kept);
    }
    footprint->slots = std::move(slot_names);
    footprint->arrays = std::move(arrays);
    per_component.push_back(std::move(footprint));
  }
  module.footprints = per_component;
  for (size_t p = 0; p < names.size(); ++p)
    module.footprint_index[names[p]] =
        per_component[static_cast<size_t>(components.component_of[p])];
}

void build_method_metadata(PreparedTextModule& module, uint32_t used_bytes) {
  if (used_bytes >= kModuleByteBudget) return;
  const uint32_t budget = kModuleByteBudget - used_bytes;
  std::vector<std::pair<uint32_t, std::string>> headers;
  for (const auto& [name, header] : module.procedures) headers.emplace_back(header, name);
  std::sort(headers.begin(), headers.end());
  uint32_t used = 20 + 120u * static_cast<uint32_t>(headers.size());
  for (const auto& [header, name] : headers) {
    if (used >= budget || budget - used < 24 + 256) {
      ++module.methods_skipped;
      continue;
    }
    MethodMetadata record;
    record.header = header;
    const bool is_function =
        prepared_starts_folded(trim_blanks_view(module.statements[header]), "Функция ");
    const uint32_t limit = budget - used - 24;
    collect_method_locals(module.statements, header, is_function, record, limit);
    if (!record.unusable)
      collect_method_labels(module.statements, header, is_function, record, limit);
    if (record.unusable) {
      ++module.methods_skipped;
      continue;
    }
    const uint32_t own = record.budget ? record.budget->used : 0;
    used = own > 0xFFFFFFFFu - used ? 0xFFFFFFFFu : used + own;
    module.method_metadata.push_back(std::move(record));
  }
  module.estimated_bytes += used;
}

// Canonical statements, each one-line block header set apart from what follows it; the
// statement numbers keep counting the statements as written.
void append_statements(std::vector<std::string> statements, PreparedTextModule& module) {
  uint32_t written = module.statement_numbers.empty()
                         ? static_cast<uint32_t>(module.statements.size())
                         : module.statement_numbers.back();
  for (std::string& statement : statements) {
    ++written;
    std::vector<std::string> pieces = split_compound_statement(canonicalize_keywords(statement));
    if (pieces.size() > 1 && module.statement_numbers.empty()) {
      for (size_t i = 0; i < module.statements.size(); ++i)
        module.statement_numbers.push_back(static_cast<uint32_t>(i + 1));
    }
    for (std::string& piece : pieces) {
      module.statements.push_back(std::move(piece));
      if (!module.statement_numbers.empty()) module.statement_numbers.push_back(written);
    }
  }
}

}  // namespace

bool is_forward_header(std::string_view statement) {
  std::string_view text = trim_blanks_view(statement);
  if (!text.empty() && text.back() == ';') text = trim_blanks_view(text.substr(0, text.size() - 1));
  const std::string_view word = "Далее";
  if (text.size() <= word.size()) return false;
  const char before = text[text.size() - word.size() - 1];
  return (before == ' ' || before == '\t') &&
         fold(text.substr(text.size() - word.size())) == fold(word);
}

SharedPreparedModule prepare_text_module(std::string_view text,
                                         const std::optional<std::string_view>& body) {
  profiling::PhaseSpan span("module.prepare");
  std::deque<CacheEntry>& cache = thread_cache();
  for (const CacheEntry& entry : cache) {
    if (entry.module->source_text != text || entry.has_body != body.has_value()) continue;
    if (body && entry.module->body_text != *body) continue;
    return entry.module;
  }
  profiling::PhaseSpan miss("module.prepare.miss");
  auto module = std::make_shared<PreparedTextModule>();
  module->source_text = std::string(text);
  module->source_digest = sha256_hex(text);
  StatementList split = split_statements(text);
  append_statements(std::move(split.statements), *module);

  bool inside = false;
  for (size_t i = 0; i < module->statements.size(); ++i) {
    const std::string_view statement = trim_blanks_view(module->statements[i]);
    bool is_function = false;
    const std::string name = header_name(statement, is_function);
    if (prepared_starts_folded(statement, "Процедура ") ||
        prepared_starts_folded(statement, "Функция ")) {
      if (name.empty()) continue;
      module->procedures.emplace(name, static_cast<uint32_t>(i));
      if (header_exported(statement)) module->exports.insert(name);
      if (!is_forward_header(statement)) {
        module->entry_points.emplace(name, static_cast<uint32_t>(i));
        inside = true;
      }
      continue;
    }
    if (prepared_starts_folded(statement, "КонецПроцедуры") ||
        prepared_starts_folded(statement, "КонецФункции")) {
      inside = false;
      continue;
    }
    if (!inside && is_variable_declaration(statement)) declare_module_variables(statement, *module);
  }
  if (body) {
    module->body_text = std::string(*body);
    std::string name(kInitializationName);
    while (module->procedures.count(fold(name))) name += '_';
    module->initialization_name = name;
    const std::string wrapped =
        "Процедура " + name + "()\n" + module->body_text + "\nКонецПроцедуры\n";
    const uint32_t header = static_cast<uint32_t>(module->statements.size());
    append_statements(split_statements(wrapped).statements, *module);
    module->procedures.emplace(fold(name), header);
    module->entry_points.emplace(fold(name), header);
  }
  build_footprints(*module);

  uint64_t estimate =
      text.size() + 2ull * module->body_text.size() + module->initialization_name.size();
  if (estimate < kModuleByteBudget) {
    uint32_t used = static_cast<uint32_t>(estimate);
    pretokenize_statements(module->statements, module->token_cache, used);
    module->token_cache_bytes = used - static_cast<uint32_t>(estimate);
    module->estimated_bytes = used;
    build_method_metadata(*module, used);
    // The token cache is inside the estimate already.
    build_linked_call_index(module->token_cache, 0, module->statements, module->estimated_bytes, 0,
                            module->linked_calls);
    module->estimated_bytes += module->linked_calls.bytes;
  } else {
    module->estimated_bytes = static_cast<uint32_t>(std::min<uint64_t>(estimate, 0xFFFFFFFFu));
  }

  SharedPreparedModule shared = module;
  if (module->estimated_bytes > kModuleByteBudget) return shared;
  uint64_t total = module->estimated_bytes;
  for (const CacheEntry& entry : cache) total += entry.module->estimated_bytes;
  while (!cache.empty() &&
         (cache.size() >= kPreparedModuleCacheEntries || total > kModuleByteBudget)) {
    total -= cache.front().module->estimated_bytes;
    cache.pop_front();
  }
  cache.push_back({shared, body.has_value()});
  return shared;
}

void build_linked_call_index(const ExpressionCache& token_cache, uint32_t token_cache_bytes,
                             const std::vector<std::string>& statements, uint32_t used_bytes,
                             uint32_t extra_bytes, LinkedCallIndex& index) {
  if (used_bytes >= kModuleByteBudget) return;
  const uint64_t remaining = uint64_t{kModuleByteBudget} - used_bytes;
  if (remaining < uint64_t{token_cache_bytes} + extra_bytes) return;
  LinkedCallIndex built;
  for (const auto& [text, expression] : token_cache) {
    const std::vector<SourceToken>& tokens = expression->tokens;
    for (size_t j = 2; j < tokens.size(); ++j) {
      if (tokens[j].kind != token_kind::identifier || tokens[j - 1].kind != token_kind::dot ||
          tokens[j - 2].kind != token_kind::identifier) {
        continue;
      }
      // The receiver must be the head of its chain: "А.Б.Член" has no name for "А.Б".
      if (j >= 3 && tokens[j - 3].kind == token_kind::dot) continue;
      const auto [count, valid] = count_call_arguments(tokens, j);
      if (!valid) continue;
      const LinkedMethodDescriptor* row =
          find_unique_linked_method(tokens[j - 2].text, tokens[j].text,
                                    linked_call_form::function_call, static_cast<uint32_t>(count));
      if (!row) continue;
      built.calls.push_back(
          {expression.get(), static_cast<uint32_t>(j), row->owner_kind, row->member_id, count});
    }
  }
  for (size_t i = 0; i < statements.size(); ++i) {
    const std::string text = body_statement(statements[i]);
    const std::optional<size_t> equal = find_assignment(text);
    if (!equal) continue;
    const std::string_view target = trim_blanks_view(std::string_view(text).substr(0, *equal));
    if (target.find('[') != std::string_view::npos) continue;
    const size_t dot = target.rfind('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    const std::string_view member = trim_blanks_view(target.substr(dot + 1));
    std::string_view receiver = trim_blanks_view(target.substr(0, dot));
    if (const size_t before = receiver.rfind('.'); before != std::string_view::npos)
      receiver = trim_blanks_view(receiver.substr(before + 1));
    if (member.empty() || receiver.empty()) continue;
    const LinkedMethodDescriptor* row =
        find_unique_linked_method(receiver, member, linked_call_form::property_write, 1);
    if (!row) continue;
    built.writes.push_back({static_cast<uint32_t>(i), row->owner_kind, row->member_id});
  }
  const uint64_t cost = 28 + 20 * uint64_t{built.calls.size()} + 12 * uint64_t{built.writes.size()};
  if (cost > remaining - token_cache_bytes - extra_bytes) return;
  std::sort(built.calls.begin(), built.calls.end(),
            [](const LinkedCallRecord& a, const LinkedCallRecord& b) {
              return std::less<const CachedExpression*>()(a.expression, b.expression) ||
                     (a.expression == b.expression && a.token_index < b.token_index);
            });
  std::sort(built.writes.begin(), built.writes.end(),
            [](const PropertyWriteRecord& a, const PropertyWriteRecord& b) {
              return a.statement < b.statement;
            });
  built.bytes = static_cast<uint32_t>(cost);
  index = std::move(built);
}

const PropertyWriteRecord* find_property_write_record(const LinkedCallIndex& index,
                                                      uint32_t statement) {
  const auto it = std::lower_bound(
      index.writes.begin(), index.writes.end(), statement,
      [](const PropertyWriteRecord& record, uint32_t value) { return record.statement < value; });
  return it != index.writes.end() && it->statement == statement ? &*it : nullptr;
}

const LinkedCallRecord* find_linked_call_record(const LinkedCallIndex& index,
                                                const CachedExpression* expression,
                                                uint32_t token_index) {
  const auto it = std::lower_bound(
      index.calls.begin(), index.calls.end(), std::make_pair(expression, token_index),
      [](const LinkedCallRecord& record, const std::pair<const CachedExpression*, uint32_t>& key) {
        return std::less<const CachedExpression*>()(record.expression, key.first) ||
               (record.expression == key.first && record.token_index < key.second);
      });
  return it != index.calls.end() && it->expression == expression && it->token_index == token_index
             ? &*it
             : nullptr;
}

size_t prepared_module_cache_size() { return thread_cache().size(); }
void clear_prepared_module_cache() { thread_cache().clear(); }

}  // namespace pelmora77::module
