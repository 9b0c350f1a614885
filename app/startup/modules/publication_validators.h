// The session's publication validators: before the source publisher stages a module or a form,
// the module must be valid UTF-16 text that loads as a module program under the session's
// binding key (its compiled image used when the workspace holds one), and a form must parse and
// its module pass the same check. The key is taken when the validators are installed; a later
// change of the session's key needs a new installation.
#pragma once

#include <string>

#include "metadata/source/bundle_publisher.h"

namespace pelmora77 {

// "Src: модуль содержит недопустимый UTF-8", or "Src: модуль отклонён до публикации " + path +
// ";status=" + the load's error text.
bool validate_module_for_publication(const std::string& key, const std::u16string& path,
                                     const source::ModuleResource& resource,
                                     std::u16string* message);

// Installs the module validator, then the form validator, each with its own copy of the key.
void install_publication_validators(configuration::BundlePublisher& publisher,
                                    const std::u16string& binding_key);

}  // namespace pelmora77
