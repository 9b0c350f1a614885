// Small routines between the card and its module runtime: the check whether an action text's
// procedure may run (the callback the card's runtime gets).
//
// Promises: never throws; a text that is not a call, or a procedure found in neither the form
// module nor the global module, answers true.
#pragma once

#include <string_view>

namespace pelmora77::forms {

class ApplicationCardContext;

bool card_action_procedure_check(const ApplicationCardContext& card, std::u16string_view action);

}  // namespace pelmora77::forms
