// The form and module validators the session start-up installs on a bundle publisher. The form
// validator parses the form's dialog text and refuses one that does not parse; both hand module
// texts to the session's module check, which the language library supplies (it lies above this
// one), after making sure the text converts to UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "metadata/source/bundle_publisher.h"

namespace pelmora77::configuration {

// True when the module text (UTF-8) is acceptable; otherwise false with a detail for the user.
using ModuleSourceCheck = std::function<bool(std::string_view utf8, std::u16string* detail)>;

// "Src: модуль содержит недопустимый UTF-8", "Src: модуль отклонён до публикации " + detail.
bool check_module_for_publication(const std::u16string& text, const ModuleSourceCheck& check,
                                  std::u16string* message);

// "Src: форма отклонена до публикации" for a dialog text that does not parse.
FormValidator make_form_validator(ModuleSourceCheck check);
ModuleValidator make_module_validator(ModuleSourceCheck check);

}  // namespace pelmora77::configuration
