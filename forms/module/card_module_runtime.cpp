// The card's module runtime: its construction once per card, the names of the card that module
// code reads and assigns, and the line members of a document card.
#include "forms/module/card_module_runtime.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "core/profiling/runtime_thread_state.h"
#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "forms/module/card_document_rows.h"
#include "forms/module/card_support.h"
#include "forms/module/runtime_windows.h"
#include "runtime/module/global_module.h"
#include "runtime/module/value_conversions.h"

namespace pelmora77::forms {

namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

module::ModuleContextSetup card_context_setup(ApplicationCardContext& card,
                                              module::ContextHostCallbacks callbacks) {
  module::ModuleContextSetup setup;
  setup.scope_key = card.form_path;
  setup.variable_map = &card.named_values;
  setup.session_state = card.session_state;
  setup.model = card.model;
  setup.universe = card.universe;
  setup.base_directory = card.base_directory;
  setup.subject = card_object_value(card);
  setup.callbacks = std::move(callbacks);
  setup.environment = card.environment;
  setup.services = card.services;
  setup.table_input_session = card.table_input_session;
  setup.bound_table_objects = card.bound_table_objects;
  return setup;
}

// A diagnostic run installs a phase observer or a profile collector on its thread.
bool thread_has_diagnostics_context() {
  const profiling::ThreadRuntimeState& thread = profiling::thread_runtime_state();
  return thread.phase_observer != nullptr || thread.phase_profile != nullptr;
}

uint64_t call_ticks() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The key under which a call is counted: its name, and its member when it names one.
std::string call_member_key(const RuntimeRequest& request) {
  if (request.member.empty() || request.member == request.name) return request.name;
  return request.name + "." + request.member;
}

// The text of the card's document date (standard field 8), when the card holds one.
std::optional<std::string> document_date_text(const ApplicationCardContext& card) {
  const field::LogicalFieldRef date = field::LogicalFieldRef::standard_field(8);
  for (const CardField& field : card.header_fields) {
    if (field.field == date && field.value.kind() != module::runtime_kind::none)
      return module::runtime_value_to_text(field.value);
  }
  return std::nullopt;
}

// The position a card opened by module code inherits from the context that opened it.
std::optional<std::string> inherited_document_position(const ApplicationCardContext& card) {
  const std::shared_ptr<module::IRuntimeContext> owner = card.owner_context.lock();
  if (!owner) return std::nullopt;
  const auto* context = dynamic_cast<const module::ModuleContext*>(owner.get());
  if (!context) return std::nullopt;
  if (std::optional<std::string> position = module::document_position_object(*context))
    return position;
  const ApplicationCardContext* opener = card.opener_card;
  if (opener && opener->kind_word == "document" && opener->runtime.get() == owner.get())
    return document_date_text(*opener);
  return std::nullopt;
}

bool folded_is(const std::string& folded, std::string_view russian, std::string_view english) {
  return folded == text::utf8_copy_or_empty(russian) || folded == english;
}

// The field's value in a line; null when the line has no such field.
CardField* line_field(CardLine& line, const field::LogicalFieldRef& field) {
  for (CardField& cell : line.fields) {
    if (cell.field == field) return &cell;
  }
  return nullptr;
}

RuntimeResponse flag_response(bool flag) {
  return module::make_value_response(RuntimeValue::from_integer(flag ? 1 : 0));
}

uint64_t next_form_serial() {
  static std::atomic<uint64_t> serial{0};
  return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CardModuleRuntime::CardModuleRuntime(ApplicationCardContext& card,
                                     module::ContextHostCallbacks callbacks)
    : ModuleContext(card_context_setup(card, std::move(callbacks))) {
  diagnostics_enabled_ =
      (!card.application || !card.application->fast_runtime) && thread_has_diagnostics_context();
  card_ = &card;
  set_document_position(card.document_position);
  rebuild_field_binding_names();
}

CardModuleRuntime::~CardModuleRuntime() = default;

void CardModuleRuntime::call(RuntimeResponse& response, const RuntimeRequest& request) {
  if (!diagnostics_enabled_) {
    route_call(response, request);
    return;
  }
  ++call_count;
  const std::string key = call_member_key(request);
  CardCallSample sample;
  sample.statistics = &member_stats[key];
  sample.member_key = key;
  sample.started = call_ticks();
  last_member = key;
  last_call_start = sample.started;
  call_samples.push_back(std::move(sample));
  route_call(response, request);
  const CardCallSample done = std::move(call_samples.back());
  call_samples.pop_back();
  const uint64_t elapsed = call_ticks() - done.started;
  const uint64_t own = elapsed > done.nested_ticks ? elapsed - done.nested_ticks : 0;
  CardCallStatistics& statistics = *done.statistics;
  ++statistics.calls;
  if (response.handled && !response.ok) ++statistics.failures;
  statistics.total_ticks += own;
  if (own > statistics.longest_ticks) statistics.longest_ticks = own;
  if (!call_samples.empty()) call_samples.back().nested_ticks += elapsed;
}

void CardModuleRuntime::route_call(RuntimeResponse& response, const RuntimeRequest& request) {
  if (card_->application && card_->application->windows) {
    response = card_->application->windows->call_runtime_windows_member(
        *this, request, card_->application->shell, card_->application->session_number);
    if (response.handled) return;
  }
  ModuleContext::call(response, request);
  if (response.handled && !response.ok) last_dispatch = response.code;
}

void CardModuleRuntime::end_busy_command() {
  if (busy_depth > 0) --busy_depth;
  if (busy_depth != 0) return;
  if (cursor_replaced && card_->busy_feedback && card_->restore_cursor_over_frame)
    card_->restore_cursor_over_frame(saved_cursor);
  cursor_replaced = false;
  if (card_->busy_feedback && card_->has_status_line && card_->status_line == busy_text)
    card_->status_line = saved_status_text;
}

bool CardModuleRuntime::can_assign(std::string_view name) {
  const std::string folded = text::utf8_copy_or_empty(name);
  // The form module's own variables live in the running procedure's frame and come back at its
  // end; answering for them here would make the interpreter re-read them from the context after
  // every call the procedure makes and lose what it assigned before the call.
  if (module_variable_names_.count(folded)) return false;
  if (ModuleContext::can_assign(name)) return true;
  if (header_names_.count(folded) || table_column_names_.count(folded)) return true;
  return resolve_card_field_binding(name).field.has_value();
}

RuntimeResponse CardModuleRuntime::read_form_attribute(std::string_view name) {
  const card_field_binding& binding = resolve_card_field_binding(name);
  if (!binding.field) return RuntimeResponse();
  if (binding.attribute && binding.attribute->table_part) {
    if (card_->kind_word != "document") return RuntimeResponse();
    CardLine* line = ensure_pending_document_line(*this);
    if (!line) return module::make_error_response("table-row-context-unavailable");
    CardField* cell = line_field(*line, *binding.field);
    return module::make_value_response(cell ? cell->value : RuntimeValue());
  }
  if (CardField* header = card_->find_header_field(*binding.field))
    return module::make_value_response(header->value);
  if (binding.attribute) return module::make_value_response(RuntimeValue());
  return RuntimeResponse();
}

RuntimeResponse CardModuleRuntime::assign_card_name(const RuntimeRequest& request) {
  const card_field_binding& binding = resolve_card_field_binding(request.name);
  if (!binding.field) return RuntimeResponse();
  const RuntimeValue& value = request.arguments[0];
  if (binding.attribute && binding.attribute->table_part) {
    if (card_->kind_word != "document") return RuntimeResponse();
    CardLine* line = ensure_pending_document_line(*this);
    if (!line) return module::make_error_response("table-row-context-unavailable");
    if (CardField* cell = line_field(*line, *binding.field))
      cell->value = value;
    else
      line->fields.push_back({*binding.field, value});
  } else if (CardField* header = card_->find_header_field(*binding.field)) {
    header->value = value;
  } else {
    card_->header_fields.push_back({*binding.field, value});
  }
  card_->modified = true;
  return module::make_value_response(value);
}

RuntimeResponse CardModuleRuntime::call_document_table_member(const RuntimeRequest& request,
                                                              const std::string& folded) {
  std::vector<CardLine>& rows = card_->rows;
  const auto select_row = [&](size_t index) {
    current_row_index = static_cast<int32_t>(index);
    current_row_valid = true;
    card_->current_row_key = rows[index].identity;
    card_->selected_line_identity = rows[index].identity;
  };
  if (folded_is(folded, "КоличествоСтрок", "linescnt"))
    return module::make_value_response(
        RuntimeValue::from_integer(static_cast<int64_t>(rows.size())));
  if (folded_is(folded, "ВыбратьСтроки", "selectlines")) {
    current_row_index = -1;
    current_row_valid = false;
    card_->current_row_key.clear();
    return flag_response(!rows.empty());
  }
  if (folded_is(folded, "ПолучитьСтроку", "getline")) {
    const size_t next = current_row_index < 0 ? 0 : static_cast<size_t>(current_row_index) + 1;
    if (next >= rows.size()) {
      current_row_valid = false;
      return flag_response(false);
    }
    select_row(next);
    return flag_response(true);
  }
  if (folded_is(folded, "ПолучитьСтрокуПоНомеру", "getlinebynum")) {
    int64_t number = 0;
    if (request.arguments.size() != 1 ||
        !read_bounded_integer_argument(request.arguments[0], static_cast<int64_t>(rows.size()),
                                       number) ||
        number == 0)
      return flag_response(false);
    select_row(static_cast<size_t>(number - 1));
    return flag_response(true);
  }
  if (folded_is(folded, "НомерСтроки", "linenum")) {
    const int64_t number = current_row_valid ? current_row_index + 1 : 0;
    return module::make_value_response(RuntimeValue::from_integer(number));
  }
  if (folded_is(folded, "НоваяСтрока", "newline")) {
    CardLine line;
    if (card_->pending_line_present) {
      line = std::move(card_->pending_line);
      card_->pending_line_present = false;
    } else if (CardLine* pending = ensure_pending_document_line(*this)) {
      line = std::move(*pending);
      card_->pending_line_present = false;
    } else {
      return module::make_error_response("table-row-context-unavailable");
    }
    line.identity = "line:" + std::to_string(++pending_line_counter);
    rows.push_back(std::move(line));
    select_row(rows.size() - 1);
    card_->modified = true;
    return module::make_value_response(RuntimeValue::from_integer(1));
  }
  if (folded_is(folded, "УдалитьСтроки", "deletelines")) {
    rows.clear();
    current_row_index = -1;
    current_row_valid = false;
    card_->current_row_key.clear();
    card_->modified = true;
    return module::make_value_response(RuntimeValue::from_integer(1));
  }
  // The other line members come with the card's member dispatcher.
  return module::make_error_response("Закрыто");
}

RuntimeResponse CardModuleRuntime::call_form_member(const RuntimeRequest& request) {
  if (request.kind != module::request_kind::global_name) return RuntimeResponse();
  if (request.member == "__set" && request.arguments.size() == 1) return assign_card_name(request);
  if (!is_card_document_table_request(*this, request)) return RuntimeResponse();
  const std::string folded = text::utf8_copy_or_empty(request.name);
  if (is_document_line_member(request.name)) return call_document_table_member(request, folded);
  if (request.member.empty()) return read_form_attribute(request.name);
  return RuntimeResponse();
}

module::RuntimeValue card_object_value(const ApplicationCardContext& card) {
  if (card.described_object_value) return *card.described_object_value;
  const bool document = card.kind_word == "document";
  if ((!document && card.kind_word != "catalog") || card.object_identity.empty())
    return RuntimeValue();
  value::V7Value reference;
  reference.kind = document ? value::kind::document_reference : value::kind::catalog_reference;
  reference.has_reference = true;
  reference.reference.object_kind = utf8_to_utf16(card.kind_word);
  reference.reference.metadata = card.metadata_name;
  reference.reference.storage = utf8_to_utf16(card.object_identity);
  reference.reference.identity_mode = value::identity_mode::storage;
  if (document) reference.reference.type_scope = card.metadata_name;
  RuntimeValue value;
  if (!value::retain_v7_value(reference, &value)) return RuntimeValue();
  return value;
}

std::shared_ptr<void> open_card_timing_scope(const ApplicationCardContext& card,
                                             std::string_view label) {
  if (!card.application || !card.application->open_timing_scope) return nullptr;
  return card.application->open_timing_scope(label);
}

std::string card_module_key(const ApplicationCardContext& card) {
  return card.kind_word + ":" + card.object_identity + ":" + utf16_to_utf8(card.metadata_name);
}

void construct_card_module_runtime(ApplicationCardContext& card) {
  if (!card.form_path.empty()) return;
  const std::shared_ptr<void> construction =
      open_card_timing_scope(card, "card-runtime-construction");
  if (card.application && card.application->prepare_operation_header &&
      card.kind_word == "document") {
    const std::shared_ptr<void> header = open_card_timing_scope(card, "card-operation-header");
    card.application->prepare_operation_header(card);
  }
  if (!card.document_position) card.document_position = inherited_document_position(card);
  card.form_path = "form:" + std::to_string(next_form_serial());
  // The table input is made anew from the form's table layout; a card without one has none.
  card.bound_table_objects.clear();
  card.table_input_cells = 0;
  card.table_input_session.reset();

  const RuntimeValue object = card_object_value(card);
  const bool document = object.kind() == module::runtime_kind::object &&
                        object.value_kind() == value::kind::document_reference;
  if (card.has_form_module() && document) card.named_values.emplace("док", object);

  module::ContextHostCallbacks callbacks;
  if (card.application || card.has_form_module()) {
    callbacks.action_procedure_check = [&card](std::u16string_view action) {
      return card_action_procedure_check(card, action);
    };
  }
  {
    const std::shared_ptr<void> build = open_card_timing_scope(card, "card-runtime-build");
    card.runtime = std::make_shared<CardModuleRuntime>(card, std::move(callbacks));
  }
  // The runtime holds its copy of the bound objects.
  card.bound_table_objects.clear();
  // A card of no session gets the one its runtime made, so that later runtimes share it.
  if (!card.session_state) card.session_state = card.runtime->session_state();

  if (!card.application || !card.global_module_requested || card.global_module_done) return;
  card.global_module_done = true;
  const std::shared_ptr<void> start = open_card_timing_scope(card, "card-global-module-start");
  std::string text;
  std::string error;
  if (!card.application->prepare_global_module ||
      !card.application->prepare_global_module(text, error)) {
    if (!error.empty()) card.module_error_text = error;
    return;
  }
  const module::GlobalModuleStartResult started =
      module::start_global_module(*card.runtime, card.session_state, text);
  card.global_module_code = started.code;
  if (started.ran_start && card.application->global_module_state_changed)
    card.application->global_module_state_changed();
}

}  // namespace pelmora77::forms
