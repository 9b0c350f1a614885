// The action procedure check of a card: the flag of the called procedure's entry in the form
// module, else in the session's global module.
#include "forms/module/card_support.h"

#include <mutex>

#include "core/text/text.h"
#include "forms/module/card_context.h"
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

}  // namespace pelmora77::forms
