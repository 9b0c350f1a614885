// The form and module validators the session start-up installs on a bundle publisher. The form
// validator parses the form's dialog text and refuses one that does not parse; both hand module
// texts (with the module's path and its compiled image, when the workspace holds one) to the
// session's module check, which the language library supplies (it lies above this one), after
// making sure the text converts to UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/source/bundle_publisher.h"

namespace pelmora77::configuration {

// True when the module (its path, UTF-8 text and compiled image, which may be empty) is
// acceptable; otherwise false with the check's error text.
using ModuleSourceCheck =
    std::function<bool(const std::u16string& path, std::string_view utf8,
                       const std::vector<uint8_t>& image, std::u16string* error)>;

// "Src: модуль содержит недопустимый UTF-8", or "Src: модуль отклонён до публикации " + path +
// ";status=" + the check's error text.
bool check_module_for_publication(const std::u16string& path, const std::u16string& text,
                                  const std::vector<uint8_t>& image, const ModuleSourceCheck& check,
                                  std::u16string* message);

// "Src: форма отклонена до публикации" for a dialog text that does not parse.
FormValidator make_form_validator(ModuleSourceCheck check);
ModuleValidator make_module_validator(ModuleSourceCheck check);

}  // namespace pelmora77::configuration
