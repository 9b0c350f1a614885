// The bodies the form context state interface gives its implementations.
#include "forms/module/form_context_state.h"

#include "core/text/text.h"

namespace pelmora77::module {

void IFormContextState::set_layer(const FormLayerRequest& request) {
  if (request.mode == 2) assign_layer_name(request.name);
}

std::optional<std::string> IFormContextState::find_identifier(std::string_view control) const {
  const std::string key = text::utf8_copy_or_empty(control);
  const auto found = name_map_.lower_bound(key);
  if (found == name_map_.end() || found->first != key) return std::nullopt;
  return found->second;
}

std::string IFormContextState::control_identifier(std::string_view control) const {
  return find_identifier(control).value_or(std::string());
}

}  // namespace pelmora77::module
