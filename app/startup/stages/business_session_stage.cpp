// The language session of the open base comes with the module contexts; until then there is
// none, and a business session cannot start.
#include "app/startup/stages/business_session_stage.h"

namespace pelmora77 {

bool start_business_session(State&, std::u16string* message) {
  *message = u"Языковой сеанс не создан.";
  return false;
}

}  // namespace pelmora77
