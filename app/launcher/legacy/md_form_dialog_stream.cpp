// Binds the form dialog reader to the state's runtime library, entry reader and form slot.
#include "app/launcher/legacy/md_form_dialog_stream.h"

#include "app/startup/configuration_stream.h"
#include "metadata/interfaces/md_form_dialog_stream.h"

namespace pelmora77 {

bool read_md_form_dialog_stream(State& state, const std::u16string& object_name,
                                const std::u16string& kind, const std::u16string& number) {
  return form::read_md_form_dialog(state.runtime_binding.library, read_configuration_stream,
                                   object_name, kind, number, state.md_form);
}

}  // namespace pelmora77
