// Until the card module runtime creates language sessions, the shell opens without one: the
// configuration's menus and toolbar are there, and module code does not run.
#include "app/startup/stages/shell_business_session.h"

namespace pelmora77 {

ShellSessionStart start_shell_business_session(State&, std::u16string* error) {
  error->clear();
  return ShellSessionStart::not_yet;
}

}  // namespace pelmora77
