// The business-code checker's splitter, call parser and effect analysis.
#include "language/source/business_code_checker.h"

#include <algorithm>

namespace pelmora77::module {

namespace {

std::string trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string normalise(std::string_view text) {
  std::string out = trim(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool is_word_byte(unsigned char c) {
  return c == '_' || c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

// The keyword starts the text and is not the beginning of a longer word.
bool starts_with_word(std::string_view text, std::string_view word) {
  return starts_with(text, word) && (text.size() == word.size() ||
                                     !is_word_byte(static_cast<unsigned char>(text[word.size()])));
}

struct AnalysisState {
  const CheckerProcedures* procedures = nullptr;
  std::set<std::string> active;
  bool table_document_shown = false;
  std::string refusal;
};

using VariableKinds = std::map<std::string, int32_t>;

bool refuse(AnalysisState& state, const char* code) {
  if (state.refusal.empty()) state.refusal = code;
  return false;
}

bool analyse_procedure(AnalysisState& state, const std::string& name,
                       const std::vector<std::string>& arguments, const VariableKinds& kinds);

bool classify_call(AnalysisState& state, const CheckerCall& call, VariableKinds& kinds) {
  if (!are_provable_arguments(call.arguments)) return refuse(state, "argument-unproven");
  const std::string& n = call.name;
  if (call.receiver.empty()) {
    if (state.procedures->count(n)) return analyse_procedure(state, n, call.arguments, kinds);
    if (n == "СохранитьЗначение" || n == "savevalue") return refuse(state, "settings-write");
    if (n == "Записать" || n == "Удалить" || n == "Провести" || n == "ОтменитьПроведение" ||
        n == "write" || n == "save" || n == "delete" || n == "post" || n == "unpost")
      return refuse(state, "storage-write");
    if (n == "ЗапуститьПриложение" || n == "runapplication")
      return refuse(state, "external-process");
    if (n == "Вопрос" || n == "question") return refuse(state, "prompt");
    return refuse(state, "call-unproven");
  }
  if ((call.receiver == "Форма" || call.receiver == "form") && (n == "Закрыть" || n == "close"))
    return refuse(state, "form-close");
  const auto variable = kinds.find(call.receiver);
  if (variable == kinds.end()) return refuse(state, "receiver-unproven");
  if (variable->second == 1) {
    if (n == "Показать" || n == "show") {
      state.table_document_shown = true;
      return true;
    }
    if (n == "Печать" || n == "print") return refuse(state, "print");
    if (n == "Записать" || n == "write" || n == "save") return refuse(state, "storage-write");
    static const std::set<std::string> kAllowed = {
        "Вывести", "ВывестиСекцию", "ПрисоединитьСекцию", "НоваяСтраница", "Очистить",
        "output",  "outputsection", "appendsection",      "newpage",       "clear"};
    if (kAllowed.count(n)) return true;
    return refuse(state, "table-document-call-unproven");
  }
  if (n == "УдалитьВсе" || n == "deleteall") return true;
  return refuse(state, "collection-call-unproven");
}

// Every call written in an expression (outside string literals) must pass the classification,
// so that a condition, a loop bound or a returned value cannot hide a forbidden call.
bool examine_expression(AnalysisState& state, std::string_view text, VariableKinds& kinds) {
  bool in_string = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      ++i;
      continue;
    }
    if (in_string || !is_word_byte(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() &&
           (is_word_byte(static_cast<unsigned char>(text[end])) || text[end] == '.'))
      ++end;
    size_t open = end;
    while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
    if (open >= text.size() || text[open] != '(') {
      i = end;
      continue;
    }
    // The call's closing parenthesis.
    int depth = 0;
    bool quoted = false;
    size_t close = open;
    for (; close < text.size(); ++close) {
      if (text[close] == '"') quoted = !quoted;
      if (quoted) continue;
      if (text[close] == '(') ++depth;
      if (text[close] == ')' && --depth == 0) break;
    }
    if (close >= text.size()) return refuse(state, "call-unproven");
    const std::string head(text.substr(i, end - i));
    const std::string call_text = head + std::string(text.substr(open, close + 1 - open));
    CheckerCall call;
    if (head == "?") {
      i = open + 1;
      continue;
    }
    if (!parse_checker_call(call_text, call)) return refuse(state, "call-unproven");
    if (!classify_call(state, call, kinds)) return false;
    i = close + 1;
  }
  return true;
}

// The text between a keyword at the start and a closing word ("Тогда", "Цикл"), and what follows.
void split_opener(std::string_view t, std::string_view n, size_t keyword_size,
                  std::initializer_list<std::string_view> closers, std::string& inner,
                  std::string& rest) {
  size_t best = std::string_view::npos;
  size_t closer_size = 0;
  for (const std::string_view closer : closers) {
    const bool english = !closer.empty() && static_cast<unsigned char>(closer[0]) < 0x80;
    const std::string_view haystack = english ? n : t;
    size_t at = haystack.find(closer, keyword_size);
    while (at != std::string_view::npos) {
      const bool left = at == 0 || !is_word_byte(static_cast<unsigned char>(haystack[at - 1]));
      const size_t after = at + closer.size();
      const bool right =
          after >= haystack.size() || !is_word_byte(static_cast<unsigned char>(haystack[after]));
      if (left && right) break;
      at = haystack.find(closer, at + 1);
    }
    if (at != std::string_view::npos && at < best) {
      best = at;
      closer_size = closer.size();
    }
  }
  if (best == std::string_view::npos) {
    inner = trim(t.substr(keyword_size));
    rest.clear();
    return;
  }
  inner = trim(t.substr(keyword_size, best - keyword_size));
  rest = trim(t.substr(best + closer_size));
}

bool analyse_statement(AnalysisState& state, const std::string& statement, VariableKinds& kinds,
                       int& depth, bool& stop);

bool analyse_opener(AnalysisState& state, const std::string& t, const std::string& n,
                    VariableKinds& kinds, int& depth, bool& stop) {
  ++depth;
  std::string inner;
  std::string rest;
  if (starts_with_word(t, "ИначеЕсли") || starts_with_word(n, "elseif") ||
      starts_with_word(n, "elsif")) {
    const size_t size = starts_with_word(t, "ИначеЕсли") ? std::string_view("ИначеЕсли").size()
                        : starts_with_word(n, "elseif") ? 6
                                                        : 5;
    split_opener(t, n, size, {"Тогда", "then"}, inner, rest);
  } else if (starts_with_word(t, "Если") || starts_with_word(n, "if")) {
    split_opener(t, n, starts_with_word(t, "Если") ? std::string_view("Если").size() : 2,
                 {"Тогда", "then"}, inner, rest);
  } else if (starts_with_word(t, "Пока") || starts_with_word(n, "while")) {
    split_opener(t, n, starts_with_word(t, "Пока") ? std::string_view("Пока").size() : 5,
                 {"Цикл", "do"}, inner, rest);
  } else if (starts_with_word(t, "Для") || starts_with_word(n, "for")) {
    split_opener(t, n, starts_with_word(t, "Для") ? std::string_view("Для").size() : 3,
                 {"Цикл", "do"}, inner, rest);
    const size_t equals = inner.find('=');
    if (equals != std::string::npos) inner = inner.substr(equals + 1);  // the bounds
  } else if (starts_with_word(t, "Иначе") || starts_with_word(n, "else")) {
    rest = trim(std::string_view(t).substr(
        starts_with_word(t, "Иначе") ? std::string_view("Иначе").size() : 4));
  } else {
    rest = trim(std::string_view(t).substr(
        starts_with_word(t, "Попытка") ? std::string_view("Попытка").size() : 3));
  }
  if (!inner.empty() && !examine_expression(state, inner, kinds)) return false;
  if (rest.empty()) return true;
  int inner_depth = depth;
  return analyse_statement(state, rest, kinds, inner_depth, stop);
}

bool analyse_statement(AnalysisState& state, const std::string& statement, VariableKinds& kinds,
                       int& depth, bool& stop) {
  const std::string t = trim(statement);
  const std::string n = normalise(statement);
  if (t.empty()) return true;
  if (starts_with_word(t, "Если") || starts_with_word(t, "Иначе") ||
      starts_with_word(t, "ИначеЕсли") || starts_with_word(t, "Для") ||
      starts_with_word(t, "Пока") || starts_with_word(t, "Попытка") || starts_with_word(n, "if") ||
      starts_with_word(n, "else") || starts_with_word(n, "elseif") ||
      starts_with_word(n, "elsif") || starts_with_word(n, "for") || starts_with_word(n, "while") ||
      starts_with_word(n, "try")) {
    return analyse_opener(state, t, n, kinds, depth, stop);
  }
  // Only the block words themselves close a block: a call such as КонецРасчета() or
  // ending() is a statement like any other, and the statement written after "Исключение" on
  // its line is examined.
  static constexpr std::string_view kClosers[] = {
      "КонецЕсли", "КонецЦикла", "КонецПопытки", "КонецПроцедуры", "КонецФункции",
      "endif",     "enddo",      "endtry",       "endprocedure",   "endfunction"};
  for (const std::string_view closer : kClosers) {
    const bool english = static_cast<unsigned char>(closer[0]) < 0x80;
    if (starts_with_word(english ? n : t, closer)) {
      if (depth > 0) --depth;
      return true;
    }
  }
  if (starts_with_word(t, "Исключение") || starts_with_word(n, "except")) {
    if (depth > 0) --depth;
    const std::string rest = trim(std::string_view(t).substr(
        starts_with_word(t, "Исключение") ? std::string_view("Исключение").size() : 6));
    if (rest.empty()) return true;
    int inner_depth = depth;
    return analyse_statement(state, rest, kinds, inner_depth, stop);
  }
  if (starts_with_word(t, "Возврат") || starts_with_word(n, "return")) {
    if (depth == 0) stop = true;
    const std::string value = trim(std::string_view(t).substr(
        starts_with_word(t, "Возврат") ? std::string_view("Возврат").size() : 6));
    return value.empty() || examine_expression(state, value, kinds);
  }
  if (starts_with(t, "Перем ") || starts_with(n, "var ")) return true;
  const size_t equals = t.find('=');
  if (equals != std::string::npos && t.find("==") == std::string::npos) {
    const std::string target = normalise(std::string_view(t).substr(0, equals));
    const std::string value = trim(std::string_view(t).substr(equals + 1));
    // A target can hold calls too (Т.Область(Провести()).Текст = 1): they run first.
    if (!examine_expression(state, trim(std::string_view(t).substr(0, equals)), kinds))
      return false;
    CheckerCall call;
    if (parse_checker_call(value, call) && call.receiver.empty() &&
        (call.name == "СоздатьОбъект" || call.name == "createobject") &&
        call.arguments.size() == 1 && is_provable_argument(call.arguments[0])) {
      const std::string type = normalise(call.arguments[0]);
      if (type.find("ТабличныйДокумент") != std::string::npos) {
        kinds[target] = 1;
      } else if (type.find("ТаблицаЗначений") != std::string::npos ||
                 type.find("valuetable") != std::string::npos) {
        kinds[target] = 2;
      } else if (type.find("СписокЗначений") != std::string::npos ||
                 type.find("valuelist") != std::string::npos) {
        kinds[target] = 3;
      } else {
        kinds.erase(target);
        return refuse(state, "create-object-unproven");
      }
      return true;
    }
    if (is_provable_argument(value)) return true;
    kinds.erase(target);
    return refuse(state, "assignment-unproven");
  }
  CheckerCall call;
  if (!parse_checker_call(t, call)) return false;
  return classify_call(state, call, kinds);
}

bool analyse_procedure(AnalysisState& state, const std::string& name,
                       const std::vector<std::string>& arguments,
                       const VariableKinds& caller_kinds) {
  if (!are_provable_arguments(arguments)) return refuse(state, "argument-unproven");
  const auto found = state.procedures->find(name);
  if (found == state.procedures->end()) return refuse(state, "call-unproven");
  if (state.active.count(name)) return refuse(state, "recursive-call");
  state.active.insert(name);
  const CheckerProcedure& procedure = found->second;
  auto leave = [&state, &name](bool result) {
    state.active.erase(name);
    return result;
  };
  if (arguments.size() > procedure.parameters.size())
    return leave(refuse(state, "argument-count-unproven"));
  for (size_t i = arguments.size(); i < procedure.parameters.size(); ++i) {
    if (procedure.defaults[i].empty() || !is_provable_argument(procedure.defaults[i]))
      return leave(refuse(state, "default-argument-unproven"));
  }
  VariableKinds kinds = caller_kinds;
  int depth = 0;
  bool stop = false;
  for (const std::string& statement : procedure.body) {
    if (!analyse_statement(state, statement, kinds, depth, stop)) return leave(false);
    if (stop) break;
  }
  return leave(true);
}

}  // namespace

std::vector<std::string> split_checker_statements(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool in_string = false;
  auto flush = [&out, &current] {
    std::string trimmed = trim(current);
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
    current.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      current += c;
      if (in_string && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        ++i;
        continue;
      }
      in_string = !in_string;
      continue;
    }
    if (!in_string && (c == ';' || c == '\n' || c == '\r')) {
      flush();
      continue;
    }
    if (!in_string && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      flush();
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    current += c;
  }
  flush();
  return out;
}

std::vector<std::string> split_checker_arguments(std::string_view text, bool& ok) {
  std::vector<std::string> out;
  ok = false;
  std::string current;
  bool in_string = false;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      current += c;
      if (in_string && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        ++i;
        continue;
      }
      in_string = !in_string;
      continue;
    }
    if (!in_string) {
      if (c == '(') ++depth;
      if (c == ')') {
        if (depth == 0) return {};
        --depth;
      }
      if (c == ',' && depth == 0) {
        out.push_back(trim(current));
        current.clear();
        continue;
      }
    }
    current += c;
  }
  if (in_string || depth > 0) return {};
  const std::string last = trim(current);
  if (!text.empty() || !last.empty()) {
    if (!trim(text).empty() || !out.empty()) out.push_back(last);
  }
  ok = true;
  return out;
}

bool parse_checker_call(std::string_view text, CheckerCall& call) {
  const std::string t = trim(text);
  const size_t open = t.find('(');
  if (open == std::string::npos || t.empty() || t.back() != ')') return false;
  const std::string head = trim(std::string_view(t).substr(0, open));
  if (head.empty() || head.find_first_of(" +-*/=<>") != std::string::npos) return false;
  const size_t dot = head.rfind('.');
  CheckerCall parsed;
  if (dot != std::string::npos) {
    parsed.receiver = normalise(std::string_view(head).substr(0, dot));
    parsed.name = normalise(std::string_view(head).substr(dot + 1));
    if (parsed.receiver.empty()) return false;
  } else {
    parsed.name = normalise(head);
  }
  if (parsed.name.empty()) return false;
  bool ok = false;
  parsed.arguments =
      split_checker_arguments(std::string_view(t).substr(open + 1, t.size() - open - 2), ok);
  if (!ok) return false;
  call = std::move(parsed);
  return true;
}

bool is_provable_argument(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty()) return true;
  if (t == "Неопределено" || t == "Истина" || t == "Ложь" || t == "Undefined" || t == "True" ||
      t == "False")
    return true;
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return true;
  if (std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
      }))
    return true;
  return t.find_first_of("()[]{}=+-*/<>,. \t") == std::string::npos;
}

bool are_provable_arguments(const std::vector<std::string>& texts) {
  return std::all_of(texts.begin(), texts.end(),
                     [](const std::string& t) { return is_provable_argument(t); });
}

CheckerProcedures parse_checker_procedures(std::string_view text) {
  CheckerProcedures procedures;
  CheckerProcedure* current = nullptr;
  bool dropping = false;
  for (const std::string& statement : split_checker_statements(text)) {
    const std::string t = trim(statement);
    const std::string n = normalise(statement);
    if (starts_with(t, "Процедура ") || starts_with(t, "Функция ") ||
        starts_with(n, "procedure ") || starts_with(n, "function ")) {
      current = nullptr;
      dropping = false;
      const size_t open = t.find('(');
      const size_t close = t.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close < open) continue;
      const std::string before = std::string(t.substr(0, open));
      const size_t blank = before.find_last_of(" \t");
      if (blank == std::string::npos) continue;
      const std::string name = normalise(std::string_view(before).substr(blank + 1));
      if (name.empty()) continue;
      bool ok = false;
      CheckerProcedure procedure;
      for (const std::string& part :
           split_checker_arguments(std::string_view(t).substr(open + 1, close - open - 1), ok)) {
        std::string parameter = part;
        std::string value;
        const size_t equals = part.find('=');
        if (equals != std::string::npos) {
          parameter = trim(std::string_view(part).substr(0, equals));
          value = trim(std::string_view(part).substr(equals + 1));
        }
        if (starts_with(parameter, "Знач "))
          parameter = trim(std::string_view(parameter).substr(std::string_view("Знач ").size()));
        else if (starts_with(normalise(parameter), "val "))
          parameter = trim(std::string_view(parameter).substr(4));
        procedure.parameters.push_back(normalise(parameter));
        procedure.defaults.push_back(value);
      }
      const auto [it, inserted] = procedures.emplace(name, std::move(procedure));
      current = &it->second;
      dropping = !inserted;
      continue;
    }
    if (starts_with(t, "КонецПроцедуры") || starts_with(t, "КонецФункции") ||
        starts_with(n, "endprocedure") || starts_with(n, "endfunction")) {
      current = nullptr;
      continue;
    }
    if (current && !dropping) current->body.push_back(t);
  }
  return procedures;
}

CheckerVerdict analyse_module_effects(std::string_view module_text,
                                      const std::vector<CheckerCandidate>& candidates) {
  const CheckerProcedures procedures = parse_checker_procedures(module_text);
  std::string run_refusal;
  std::vector<int32_t> proven;
  for (const CheckerCandidate& candidate : candidates) {
    if (!candidate.visible || !candidate.enabled || !candidate.push_button) continue;
    const std::string action = trim(candidate.action);
    CheckerCall call;
    if (!parse_checker_call(action, call)) {
      call = CheckerCall();
      call.name = normalise(action);
      if (call.name.empty() || action.find_first_of(" .;=#") != std::string::npos) {
        if (run_refusal.empty()) run_refusal = "binding-unproven";
        continue;
      }
    }
    if (!call.receiver.empty() || !are_provable_arguments(call.arguments)) {
      if (run_refusal.empty()) run_refusal = "argument-unproven";
      continue;
    }
    AnalysisState state;
    state.procedures = &procedures;
    const bool ok = analyse_procedure(state, call.name, call.arguments, VariableKinds());
    if (ok && state.table_document_shown) {
      proven.push_back(candidate.control_id);
      continue;
    }
    if (run_refusal.empty())
      run_refusal = state.refusal.empty() ? "table-document-show-unproven" : state.refusal;
  }
  if (proven.size() == 1) return {verdict_kind::proven, proven[0], {}};
  if (proven.size() > 1) return {verdict_kind::ambiguous, 0, "ambiguous"};
  if (!run_refusal.empty()) return {verdict_kind::refused, 0, run_refusal};
  return {verdict_kind::no_candidate, 0, "no-candidate"};
}

}  // namespace pelmora77::module
