// Global module start-up: declaration scan, literal seeding, the initializer, the start event,
// catalog exports and the conventional globals, once per session.
#include <chrono>
#include <utility>

#include "core/text/text.h"
#include "language/ir/module_program.h"
#include "runtime/module/global_module.h"
#include "runtime/module/module_context.h"
#include "runtime/module/module_source_scan.h"
#include "runtime/module/thread_markers.h"
#include "runtime/module/value_conversions.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

namespace {

using Clock = std::chrono::steady_clock;

int64_t microseconds_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count() / 1000;
}

std::string folded_start_name(std::string_view name) { return text::utf8_copy_or_empty(name); }

std::string tabs_to_spaces(std::string text) {
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  return text;
}

std::string drop_one_semicolon(std::string text) {
  if (!text.empty() && text.back() == ';') text.pop_back();
  return text;
}

// An optional "-" and decimal digits, nothing else.
bool is_integer_text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Ends the call early when the session has started or is starting; true when it did.
bool finished_or_starting(RuntimeSessionState& session, GlobalModuleStartResult& result) {
  if (session.started) {
    result.code = session.start_code;
    result.ok = result.code == "ok";
    result.exported_variable_count = static_cast<uint32_t>(session.global_assignable_names.size());
    return true;
  }
  if (session.starting) {
    result.ok = true;
    result.code = "global-module-initialization-in-progress";
    return true;
  }
  return false;
}

// Finds declared variables and exported procedures; declared variables enter the session.
std::set<std::string> scan_declarations(RuntimeSessionState& session,
                                        const std::vector<std::string>& lines) {
  std::set<std::string> exported;
  bool inside = false;
  for (const std::string& line : lines) {
    if (is_procedure_header_line(line)) {
      if (find_export_marker(tabs_to_spaces(line))) {
        const std::string name = folded_start_name(procedure_header_name(line));
        if (!name.empty()) exported.insert(name);
      }
      inside = !has_forward_declaration(line);
      continue;
    }
    if (inside) {
      if (is_procedure_end_line(line)) inside = false;
      continue;
    }
    const VariableDeclarationMatch match = match_variable_declaration(line);
    if (!match.found) continue;
    const std::string copy = drop_one_semicolon(tabs_to_spaces(line));
    const std::optional<size_t> marker = find_export_marker(copy);
    const size_t end = marker ? *marker : copy.size();
    const std::string items =
        match.word_end < end ? copy.substr(match.word_end, end - match.word_end) : std::string();
    size_t start = 0;
    while (start <= items.size()) {
      size_t comma = items.find(',', start);
      if (comma == std::string::npos) comma = items.size();
      std::string item = trim_ascii_whitespace(items.substr(start, comma - start));
      if (item.size() >= 2 && item.compare(item.size() - 2, 2, "[]") == 0) {
        item.resize(item.size() - 2);
        item = trim_ascii_whitespace(item);
      }
      const std::string name = folded_start_name(item);
      if (!name.empty()) {
        std::lock_guard<std::recursive_mutex> lock(session.mutex);
        session.global_variables.emplace(name, RuntimeValue());
        if (marker) session.global_assignable_names.insert(name);
      }
      start = comma + 1;
    }
  }
  return exported;
}

// Gives declared variables the simple literal values that top-level lines assign them.
void seed_literals(RuntimeSessionState& session, const std::vector<std::string>& lines) {
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    if (is_procedure_header_line(line)) {
      inside = !has_forward_declaration(line);
      continue;
    }
    if (inside) {
      if (is_procedure_end_line(line)) inside = false;
      continue;
    }
    const std::string copy = drop_one_semicolon(line);
    const size_t equals = copy.find('=');
    if (equals == std::string::npos || copy.find('=', equals + 1) != std::string::npos) continue;
    const std::string name = folded_start_name(trim_ascii_whitespace(copy.substr(0, equals)));
    const auto variable = session.global_variables.find(name);
    if (name.empty() || variable == session.global_variables.end()) continue;
    const std::string value = trim_ascii_whitespace(copy.substr(equals + 1));
    if (const std::optional<int64_t> number = parse_int64_text(value);
        number && is_integer_text(value)) {
      variable->second = RuntimeValue::from_integer(*number);
    } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      variable->second =
          RuntimeValue::from_text(std::string_view(value).substr(1, value.size() - 2));
    } else if (value == "Истина") {
      variable->second = RuntimeValue::from_boolean(true);
    } else if (value == "Ложь") {
      variable->second = RuntimeValue::from_boolean(false);
    }
  }
}

bool is_declared(RuntimeSessionState& session, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(session.mutex);
  return session.global_variables.count(folded_start_name(name)) != 0;
}

RuntimeResponse read_name(IRuntimeContext& context, std::string_view name) {
  RuntimeRequest request;
  request.name = std::string(name);
  RuntimeResponse response;
  context.call(response, request);
  return response;
}

RuntimeResponse create_object(IRuntimeContext& context, std::string_view type) {
  RuntimeRequest request;
  request.kind = request_kind::create_object;
  request.name = std::string(type);
  RuntimeResponse response;
  context.call(response, request);
  return response;
}

RuntimeResponse assign_name(IRuntimeContext& context, std::string_view name, RuntimeValue value) {
  RuntimeRequest request;
  request.name = std::string(name);
  request.member = "__set";
  request.arguments.push_back(std::move(value));
  RuntimeResponse response;
  context.call(response, request);
  return response;
}

// Creates a conventional global object when the module declares the variable and it holds
// nothing yet. `replace_failed_assignment` also replaces a code that is no longer "ok".
void create_conventional_global(IRuntimeContext& context, RuntimeSessionState& session,
                                std::string_view variable, std::string_view type,
                                const char* assignment_fallback, const char* create_fallback,
                                bool replace_failed_assignment, std::string& code) {
  if (!is_declared(session, std::string(variable))) return;
  const RuntimeResponse current = read_name(context, variable);
  if (current.handled && current.ok && current.value.kind() != runtime_kind::none) return;
  RuntimeResponse created = create_object(context, type);
  if (created.handled && created.ok && created.value.kind() == runtime_kind::object) {
    const RuntimeResponse assigned = assign_name(context, variable, created.value);
    if ((!assigned.handled || !assigned.ok) && (replace_failed_assignment || code == "ok"))
      code = assigned.code.empty() ? assignment_fallback : assigned.code;
    return;
  }
  if (code == "ok") code = created.code.empty() ? create_fallback : created.code;
}

}  // namespace

ExecutionOutcome run_global_module_initializer(std::string_view module_text,
                                               IRuntimeContext& context, bool declare_variables,
                                               bool keep_procedures) {
  if (declare_variables) {
    if (auto* module_context = dynamic_cast<ModuleContext*>(&context)) {
      for (const std::string& name : collect_module_variables(module_text))
        module_context->declare_module_variable(name);
    }
  }
  const ModuleSourceParts parts = split_module_text(module_text, keep_procedures);
  std::string source = parts.declarations;
  source += "\nПроцедура ";
  source += kModuleInitializerName;
  source += "()\n";
  source += parts.statements;
  source += "\nКонецПроцедуры\n";
  const SourceModuleProgram program(source);
  return program.run(kModuleInitializerName, nullptr, nullptr, &context);
}

ExecutionOutcome run_global_module_initializer_default(std::string_view module_text,
                                                       IRuntimeContext& context) {
  return run_global_module_initializer(module_text, context, true, true);
}

GlobalModuleStartResult start_global_module(IRuntimeContext& context,
                                            std::shared_ptr<RuntimeSessionState>& session,
                                            std::string_view module_text,
                                            std::string_view compile_key) {
  GlobalModuleStartResult result;
  if (!session) {
    result.code = "global-module-session-unavailable";
    return result;
  }
  RuntimeSessionState& state = *session;
  const std::string text(module_text);
  std::string key(compile_key);
  bool compile = !key.empty();
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (finished_or_starting(state, result)) return result;
    if (key.empty()) {
      key = state.compile_key;
      const bool current = state.global_program && state.global_program->module &&
                           state.global_program->source == text;
      compile = !key.empty() && !current;
    }
  }
  if (compile) {
    auto program = std::make_shared<module_ir::ModuleProgram>();
    std::string error;
    // A module that does not compile runs through the source interpreter: the error is dropped.
    const bool compiled = program->load_source(text, key, &error);
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.global_program = compiled ? std::move(program) : nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (finished_or_starting(state, result)) return result;
    state.starting = true;
  }
  result.ran_start = true;

  std::vector<std::string> lines;
  for (const std::string_view line : split_source_lines(text))
    lines.push_back(trim_ascii_whitespace(std::string(line)));
  Clock::time_point phase = Clock::now();
  std::set<std::string> exported = scan_declarations(state, lines);
  result.scan_microseconds = microseconds_since(phase);
  phase = Clock::now();
  seed_literals(state, lines);
  result.seed_microseconds = microseconds_since(phase);
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.module_text = text;
    state.exported_procedures = exported;
  }

  ThreadMarkerScope<RuntimeSessionState*> exported_marker(exported_method_session(), &state);
  ThreadMarkerScope<RuntimeSessionState*> starting_marker(starting_global_session(), &state);
  ThreadMarkerScope<bool> starting_flag(global_module_starting(), true);

  phase = Clock::now();
  std::shared_ptr<SourceModuleProgram> prepared;
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    prepared = state.source_program;
  }
  ExecutionOutcome outcome;
  const SharedPreparedModule module = prepared ? prepared->module() : nullptr;
  if (module && module->source_text == text &&
      !find_procedure_in_text(module->source_text, folded_start_name(kModuleInitializerName),
                              false)) {
    outcome = prepared->run_initialization(&context);
  } else {
    outcome = run_global_module_initializer(text, context, false, true);
  }
  result.initializer_microseconds = microseconds_since(phase);

  // A declared service variable that nothing filled stands for optional services that the
  // start may call and that do nothing.
  if (is_declared(state, "Сервис")) {
    const RuntimeResponse service = read_name(context, "Сервис");
    if (!service.handled || !service.ok || service.value.kind() == runtime_kind::none) {
      std::lock_guard<std::recursive_mutex> lock(state.mutex);
      state.global_variables[folded_start_name("Сервис")] =
          RuntimeValue::from_text_with_context("Сервис", "startup-optional-service");
    }
  }

  phase = Clock::now();
  std::vector<RuntimeValue> no_arguments;
  ExecutionOutcome event =
      call_global_module_procedure(context, session, text, "ПриНачалеРаботыСистемы", no_arguments);
  result.start_event_microseconds = microseconds_since(phase);
  if (outcome.code == "ok" && event.code != "procedure-not-found") {
    outcome.code = std::move(event.code);
    outcome.value = std::move(event.value);
  }

  std::string code = outcome.code;
  if (code == "ok") {
    if (auto* module_context = dynamic_cast<ModuleContext*>(&context)) {
      phase = Clock::now();
      std::string error;
      if (!module_context->prepare_global_catalog_exports(error))
        code = error.empty() ? "global-catalog-export-preparation-failed" : error;
      result.catalog_exports_microseconds = microseconds_since(phase);
    }
  }
  create_conventional_global(context, state, "БухИтоги", "БухгалтерскиеИтоги",
                             "accounting-totals-global-assignment-failed",
                             "accounting-totals-global-create-failed", true, code);
  create_conventional_global(context, state, "ФормаРасш", "РасширениеФормы",
                             "form-extension-global-assignment-failed",
                             "form-extension-global-create-failed", false, code);

  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.starting = false;
    state.started = true;
    state.start_code = code;
    state.module_text = text;
    state.exported_procedures = std::move(exported);
    result.exported_variable_count = static_cast<uint32_t>(state.global_assignable_names.size());
  }
  result.ok = code == "ok";
  result.code = std::move(code);
  return result;
}

}  // namespace pelmora77::module
