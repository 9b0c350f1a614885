// The card's module runtime: its construction once per card, the names of the card that module
// code reads and assigns, and the line members of a document card.
#include "forms/module/card_module_runtime.h"

#include <atomic>
#include <utility>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "forms/module/card_document_rows.h"
#include "forms/module/card_support.h"
#include "forms/module/runtime_windows.h"
#include "runtime/module/global_module.h"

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
  return setup;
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
  diagnostics_enabled_ = !card.application || !card.application->fast_runtime;
  card_ = &card;
  rebuild_field_binding_names();
}

CardModuleRuntime::~CardModuleRuntime() = default;

void CardModuleRuntime::call(RuntimeResponse& response, const RuntimeRequest& request) {
  if (diagnostics_enabled_) ++call_count;
  if (card_->application && card_->application->windows) {
    response = card_->application->windows->call_runtime_windows_member(
        *this, request, card_->application->shell, card_->application->session_number);
    if (response.handled) return;
  }
  ModuleContext::call(response, request);
  if (response.handled && !response.ok) last_dispatch = response.code;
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

std::string card_module_key(const ApplicationCardContext& card) {
  return card.kind_word + ":" + card.object_identity + ":" + utf16_to_utf8(card.metadata_name);
}

void construct_card_module_runtime(ApplicationCardContext& card) {
  if (!card.form_path.empty()) return;
  card.form_path = "form:" + std::to_string(next_form_serial());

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
  card.runtime = std::make_shared<CardModuleRuntime>(card, std::move(callbacks));
  // A card of no session gets the one its runtime made, so that later runtimes share it.
  if (!card.session_state) card.session_state = card.runtime->session_state();

  if (!card.application || !card.global_module_requested || card.global_module_done) return;
  card.global_module_done = true;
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
