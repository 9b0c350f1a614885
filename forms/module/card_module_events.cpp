// Card module events: the per-event preparation of the card's module, the snapshot and rollback
// of the form, the engine choice of a module call and the logical open.
#include "forms/module/card_module_events.h"

#include <utility>

#include "core/profiling/runtime_thread_state.h"
#include "core/text/text.h"
#include "forms/module/card_module_runtime.h"
#include "forms/module/form_event_runner.h"
#include "language/ir/module_program.h"
#include "runtime/module/global_module.h"
#include "runtime/module/thread_markers.h"

namespace pelmora77::forms {

namespace {

using module::ExecutionOutcome;
using module::RuntimeValue;

ExecutionOutcome outcome_with_code(const char* code) {
  ExecutionOutcome outcome;
  outcome.code = code;
  return outcome;
}

bool program_has_procedure(const module_ir::ModuleProgram* program, std::string_view name) {
  return program && program->module &&
         program->procedure_index.count(text::utf8_copy_or_empty(name)) != 0;
}

ExecutionOutcome run_on_source(const CardModuleCall& call, module::IRuntimeContext* context) {
  const module::SourceModuleProgram* program = call.card->source_module.get();
  if (!program || !program->is_loaded()) return outcome_with_code("source-module-not-loaded");
  std::vector<RuntimeValue> none;
  std::vector<RuntimeValue>& arguments = call.arguments ? *call.arguments : none;
  return program->run_procedure(call.procedure, arguments, context);
}

// The program starts from the card's current module variables: a source run or a rollback may
// have changed them since the program last ran.
void seed_program_variables(module_ir::ModuleProgram& program, const module::VariableMap& values) {
  for (const auto& [name, slot] : program.variable_index) {
    const auto found = values.find(name);
    if (found != values.end() && slot < program.variables.size())
      program.variables[slot] = found->second;
  }
}

// The caller's named values go into the card's map (and the program's variables) for this event.
void bind_event_values(ApplicationCardContext& card,
                       const std::vector<module::NamedRuntimeValue>* named_values) {
  if (!named_values) return;
  for (const auto& [name, value] : *named_values) {
    const std::string folded = text::utf8_copy_or_empty(name);
    if (folded.empty()) continue;
    card.named_values[folded] = value;
    if (card.ir_program) {
      const auto slot = card.ir_program->variable_index.find(folded);
      if (slot != card.ir_program->variable_index.end() &&
          slot->second < card.ir_program->variables.size())
        card.ir_program->variables[slot->second] = value;
    }
  }
}

bool is_value_choice_start(std::string_view event) {
  return event == "ПриНачалеВыбораЗначения" || event == "OnStartValueChoice";
}

}  // namespace

CardFormSnapshot take_card_form_snapshot(const ApplicationCardContext& card) {
  CardFormSnapshot snapshot;
  snapshot.header_fields = card.header_fields;
  snapshot.rows = card.rows;
  snapshot.pending_line = card.pending_line;
  snapshot.pending_line_present = card.pending_line_present;
  snapshot.selected_line_identity = card.selected_line_identity;
  snapshot.current_row_key = card.current_row_key;
  if (card.runtime) {
    snapshot.current_row_index = card.runtime->current_row_index;
    snapshot.current_row_valid = card.runtime->current_row_valid;
  }
  snapshot.form = card.form_state();
  snapshot.named_values = card.named_values;
  snapshot.modified = card.modified;
  snapshot.data_revision = card.data_revision;
  return snapshot;
}

void restore_card_form_state(ApplicationCardContext& card, const CardFormSnapshot& snapshot) {
  card.header_fields = snapshot.header_fields;
  card.rows = snapshot.rows;
  card.pending_line = snapshot.pending_line;
  card.pending_line_present = snapshot.pending_line_present;
  card.selected_line_identity = snapshot.selected_line_identity;
  card.current_row_key = snapshot.current_row_key;
  if (card.runtime) {
    card.runtime->current_row_index = snapshot.current_row_index;
    card.runtime->current_row_valid = snapshot.current_row_valid;
    // Through the context, so that the objects the variables hold are tracked again.
    card.runtime->replace_module_variables(snapshot.named_values);
  } else {
    card.named_values = snapshot.named_values;
  }
  card.restore_form_state(snapshot.form);
  card.modified = snapshot.modified;
}

ExecutionOutcome run_card_module_event(const CardModuleCall& call) {
  if (!call.card) return outcome_with_code("procedure-not-found");
  ApplicationCardContext& card = *call.card;
  const std::shared_ptr<void> timing = open_card_timing_scope(card, "card-module-event");
  module::IRuntimeContext* context =
      call.context ? call.context : static_cast<module::IRuntimeContext*>(card.runtime.get());
  const int32_t mode = module::module_executor_mode();
  if (mode == module::executor_mode::source) return run_on_source(call, context);
  module_ir::ModuleProgram* program = card.ir_program.get();
  const bool has = program_has_procedure(program, call.procedure);
  // The compiled program runs what it can run; the rest goes to the source interpreter.
  if (has && (mode == module::executor_mode::compact || program->runs_on_machine(call.procedure))) {
    seed_program_variables(*program, card.named_values);
    std::vector<RuntimeValue> none;
    std::vector<RuntimeValue>& arguments = call.arguments ? *call.arguments : none;
    ExecutionOutcome outcome =
        program->run_procedure_by_reference(call.procedure, arguments, context);
    if (outcome.code == "ok")
      copy_back_module_variables(*program, card.runtime.get(), card.named_values, nullptr);
    return outcome;
  }
  if (mode == module::executor_mode::compact && program)
    return outcome_with_code("module-ir-unsupported-lowering");
  return run_on_source(call, context);
}

void copy_back_module_variables(const module_ir::ModuleProgram& program,
                                module::IRuntimeContext* context, module::VariableMap& target,
                                module::VariableMap* second) {
  if (!program.module) return;
  for (const std::string& name : program.module->module_variables) {
    const RuntimeValue* value = program.find_variable(name);
    if (!value) continue;
    const std::string folded = text::utf8_copy_or_empty(name);
    if (!context || !context->assign_variable(folded, *value)) target[folded] = *value;
    if (second && second->count(folded)) (*second)[folded] = *value;
  }
}

bool set_form_module_variable(ApplicationCardContext& card, std::u16string_view name,
                              const RuntimeValue& value) {
  const std::string utf8 = text::utf8_copy_or_empty(utf16_to_utf8(name));
  if (!card.runtime || !card.runtime->assign_variable(utf8, value)) card.named_values[utf8] = value;
  if (!card.ir_program) return true;
  const auto slot = card.ir_program->variable_index.find(utf8);
  if (slot == card.ir_program->variable_index.end() ||
      slot->second >= card.ir_program->variables.size())
    return false;
  card.ir_program->variables[slot->second] = value;
  return true;
}

ExecutionOutcome call_card_procedure_for_expression(ApplicationCardContext* card,
                                                    ExecutionOutcome* failure,
                                                    std::string_view name,
                                                    std::vector<RuntimeValue> arguments) {
  if (!card) return outcome_with_code("procedure-not-found");
  if (card->source_module &&
      !module::has_local_symbol(*card->source_module, text::utf8_copy_or_empty(name),
                                module::local_symbol_table::exports))
    return outcome_with_code("procedure-not-found");
  std::string error;
  CardEventOutcome outcome;
  if (create_card_context(*card, name, std::move(arguments), nullptr, nullptr, &error, &outcome))
    return outcome.execution;
  ExecutionOutcome failed = std::move(outcome.execution);
  failed.code = error;
  if (failure) *failure = failed;
  return failed;
}

QueryParameterResolution resolve_card_query_parameter(ApplicationCardContext& card,
                                                      std::u16string_view name) {
  QueryParameterResolution resolution;
  const std::string utf8 = utf16_to_utf8(name);
  if (card.runtime) {
    const card_field_binding& binding = card.runtime->resolve_card_field_binding(utf8);
    if (binding.field && !(binding.attribute && binding.attribute->table_part)) {
      // A field of the card answers the parameter, or nothing does.
      if (const CardField* field = card.find_header_field(*binding.field)) {
        resolution.value = field->value;
        resolution.source = "form-card-value";
        resolution.found = true;
      }
      return resolution;
    }
  }
  const auto variable = card.named_values.find(text::utf8_copy_or_empty(utf8));
  if (variable == card.named_values.end()) return resolution;
  resolution.value = variable->second;
  resolution.source = "module-variable";
  resolution.found = true;
  return resolution;
}

bool create_card_context(ApplicationCardContext& card, std::string_view event,
                         std::vector<RuntimeValue> arguments,
                         std::vector<RuntimeValue>* arguments_after,
                         module::IRuntimeContext* context, std::string* error,
                         CardEventOutcome* outcome,
                         const std::vector<module::NamedRuntimeValue>* named_values) {
  module::ThreadMarkerScope<bool> view_mode(module::view_mode_active(),
                                            module::view_mode_active() || card.read_only());
  const UiRuntimeDiagnosticScope diagnostics(card.application ? card.application->poll_runtime_api
                                                              : std::function<void()>());
  if (outcome) *outcome = CardEventOutcome();
  if (!card.has_form_module()) return true;
  if (card.borrowed_module && card.event_depth == 0 && !is_value_choice_start(event)) return true;

  // The posting executor setting may send form events to the source interpreter.
  const bool source_executor =
      card.application && card.application->posting_executor_switch &&
      card.application->posting_executor_mode &&
      card.application->posting_executor_mode() == module::executor_mode::source;
  module::ThreadMarkerScope<int32_t> executor(
      module::module_executor_mode(),
      source_executor ? module::executor_mode::source : module::module_executor_mode());
  ++card.events_counter;
  ++card.event_depth;
  struct LeaveEvent {
    ApplicationCardContext& card;
    ~LeaveEvent() { --card.event_depth; }
  } leave{card};
  const bool closing_event = event == "ПриЗакрытии";

  {
    const std::shared_ptr<void> create = open_card_timing_scope(card, "card-context-create");
    construct_card_module_runtime(card);
  }
  CardModuleRuntime& runtime = *card.runtime;
  for (auto& [name, value] : card.named_values) {
    if (value.kind() == module::runtime_kind::object && !runtime.is_object_available(value))
      value = RuntimeValue();
  }

  if (!card.initializer_done) {
    const std::shared_ptr<void> timing = open_card_timing_scope(card, "card-module-initializer");
    const ExecutionOutcome initialized =
        module::run_global_module_initializer_default(card.form_module_text, runtime);
    if (initialized.code != "ok") {
      card.module_error_text = initialized.code;
      if (error) *error = initialized.code;
      if (outcome) outcome->code = initialized.code;
      return false;
    }
    card.initializer_done = true;
    card.module_error_text.clear();
  }
  if (!card.source_module)
    card.source_module = std::make_shared<module::SourceModuleProgram>(card.form_module_text);
  if (!card.ir_program) {
    auto program = std::make_shared<module_ir::ModuleProgram>();
    std::string compile_error;
    // A module that does not compile runs on the source interpreter.
    if (program->load_source(card.form_module_text, card_module_key(card), &compile_error)) {
      seed_program_variables(*program, card.named_values);
      card.ir_program = std::move(program);
    }
  }
  bind_event_values(card, named_values);

  runtime.last_dispatch.clear();
  std::shared_ptr<void> snapshot_timing = open_card_timing_scope(card, "card-event-snapshot");
  const CardFormSnapshot snapshot = take_card_form_snapshot(card);
  snapshot_timing.reset();

  CardModuleCall call;
  call.context = context;
  call.card = &card;
  call.procedure = std::string(event);
  std::vector<RuntimeValue> working = arguments;
  call.arguments = &working;
  ExecutionOutcome executed = run_card_module_event(call);
  // A procedure declared with fewer parameters than the event passes runs again with the last
  // argument dropped: the value-choice event from three arguments only, the others from fewer
  // than three.
  const bool choice_processing = event == "ОбработкаВыбораЗначения";
  while (executed.entry_signature && !working.empty() &&
         (choice_processing ? working.size() == 3 : working.size() < 3)) {
    restore_card_form_state(card, snapshot);
    arguments.pop_back();
    working = arguments;
    executed = run_card_module_event(call);
  }
  std::string code = executed.code;

  if (code == "ok" || code == "procedure-not-found") {
    if (arguments_after) *arguments_after = std::move(working);
    runtime.last_dispatch.clear();
    if (outcome) outcome->execution = std::move(executed);
    if (outcome) outcome->code = code;
    return true;
  }
  if (card.allow_rollback && card.data_revision == snapshot.data_revision)
    restore_card_form_state(card, snapshot);
  if (card.has_form_module() &&
      text::utf8_copy_or_empty(event) == text::utf8_copy_or_empty("ПриОткрытии"))
    card.module_error_text = "ПриОткрытии: " + code;
  if (card.application && !closing_event && card.report_error)
    card.report_error(code, runtime.last_dispatch);
  if (error) *error = code;
  if (outcome) {
    outcome->code = code;
    outcome->execution = std::move(executed);
  }
  return false;
}

UiRuntimeDiagnosticScope::UiRuntimeDiagnosticScope(std::function<void()> poll)
    : poll_(std::move(poll)) {
  profiling::OperationProgressObserver*& current =
      profiling::thread_runtime_state().progress_observer;
  if (current) return;
  current = this;
  installed_ = true;
}

UiRuntimeDiagnosticScope::~UiRuntimeDiagnosticScope() {
  if (installed_) profiling::thread_runtime_state().progress_observer = nullptr;
}

void UiRuntimeDiagnosticScope::begin_operation(const char* stage) {
  stage_ = stage ? stage : "";
  if (poll_) poll_();
}

void UiRuntimeDiagnosticScope::heartbeat() {
  if (poll_) poll_();
}

void run_card_logical_open(ApplicationCardContext& card) {
  if (card.closing || card.logically_opened) return;
  card.logically_opened = true;
  const std::shared_ptr<void> timing = open_card_timing_scope(card, "card-logical-open-timing");
  card.logical_open_running = true;
  const auto window_is_ours = [&card] { return card.window_alive && !card.closing; };

  if (card.object_is_new) {
    const bool based = card.source_value.has_value();
    if (based) card.modified = true;
    application::FormEventDispatchResult result;
    run_form_module_event(
        card, 0, "ВводНового",
        {RuntimeValue::from_integer(based ? 1 : 0), based ? *card.source_value : RuntimeValue()},
        &result);
    if (window_is_ours() && !(result.executed && !result.cancelled && result.code == "ok")) {
      card.close_requested = true;
      card.logical_open_running = false;
      return;
    }
  }
  application::FormEventDispatchResult opened;
  run_form_module_event(card, 0, "ПриОткрытии", {}, &opened);
  if (window_is_ours()) {
    card.open_succeeded = form_event_succeeded(opened);
    if (card.open_succeeded)
      card.published = true;
    else
      card.close_requested = true;
    card.logical_open_running = false;
  }
}

}  // namespace pelmora77::forms
