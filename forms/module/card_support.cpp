// Card support routines: the action procedure check, changed periodic attributes, window handle
// release, the focus snapshot and list column visibility.
#include "forms/module/card_support.h"

#include <mutex>

#include "core/text/text.h"
#include "core/value/applied/value_compare.h"
#include "core/value/bridge/value_bridge.h"
#include "forms/module/card_context.h"
#include "forms/module/card_module_runtime.h"
#include "language/ir/module_program.h"
#include "runtime/module/form_action_text.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::forms {

namespace {

const module_ir::Procedure* procedure_of(const module_ir::ModuleProgram* program,
                                         std::string_view name) {
  if (!program || !program->module) return nullptr;
  return module::find_procedure_entry(*program->module, name);
}

}  // namespace

bool card_action_procedure_check(const ApplicationCardContext& card, std::u16string_view action) {
  const application::FormAction classified = application::split_action_assignment(action);
  if (classified.kind != application::FormActionKind::CallExpression) return true;
  const std::string name = utf16_to_utf8(application::form_action_procedure_name(classified.text));
  const module_ir::Procedure* procedure = procedure_of(card.ir_program.get(), name);
  if (!procedure && card.session_state) {
    std::shared_ptr<module_ir::ModuleProgram> global;
    {
      std::lock_guard<std::recursive_mutex> lock(card.session_state->mutex);
      global = card.session_state->global_program;
    }
    procedure = procedure_of(global.get(), name);
  }
  // The entry's first flag: whether the procedure is a function.
  return procedure ? procedure->is_function : true;
}

namespace {

bool same_card_value(const module::RuntimeValue& a, const module::RuntimeValue& b) {
  value::V7Value left;
  value::V7Value right;
  if (value::restore_v7_value(a, &left) && value::restore_v7_value(b, &right))
    return value::v7_values_equal(left, right);
  return false;
}

}  // namespace

std::u16string changed_periodic_attributes(const CardModuleRuntime& runtime) {
  const ApplicationCardContext& card = runtime.card();
  if (card.changed_periodic_list) return *card.changed_periodic_list;
  if (card.periodic_saving_state == 0) return {};
  std::u16string changed;
  for (const auto& [name, saved] : card.saved_periodic_values) {
    const CardField* field = nullptr;
    for (const CardField& header : card.header_fields) {
      if (header.field == saved.field) {
        field = &header;
        break;
      }
    }
    if (!field || same_card_value(field->value, saved.value)) continue;
    if (!changed.empty()) changed += u',';
    changed += name;
  }
  return changed;
}

void release_card_window_handle(ApplicationCardContext& card) {
  if (card.window_handle_count > 0) --card.window_handle_count;
  if (card.window_handle_count == 0 && card.window_destroyed && card.notify_shell_of_card)
    card.notify_shell_of_card(card);
}

FocusSnapshot capture_focus_snapshot(const CardApplicationServices* application) {
  FocusSnapshot snapshot;
  if (!application) return snapshot;
  if (application->window_registry_count)
    snapshot.registry_count = application->window_registry_count();
  if (application->window_registry_generation)
    snapshot.registry_generation = application->window_registry_generation();
  if (application->foreground_window) snapshot.foreground = application->foreground_window();
  return snapshot;
}

bool is_focus_snapshot_current(const CardApplicationServices* application,
                               const FocusSnapshot& snapshot) {
  if (!application || (application->closing && application->closing())) return false;
  const FocusSnapshot now = capture_focus_snapshot(application);
  return now.registry_count == snapshot.registry_count &&
         now.registry_generation == snapshot.registry_generation &&
         now.foreground == snapshot.foreground;
}

bool list_column_visibility(
    const std::function<std::optional<bool>(std::string_view key)>& set_visibility,
    const ListColumnVisibility& column) {
  if (set_visibility) {
    if (std::optional<bool> by_path = set_visibility(column.data_path)) return *by_path;
    if (!column.name.empty() && column.name != column.data_path) {
      if (std::optional<bool> by_name = set_visibility(column.name)) return *by_name;
    }
  }
  return column.default_visible;
}

}  // namespace pelmora77::forms
