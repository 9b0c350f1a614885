// The module and form validators of the session's source publisher.
#include "app/startup/modules/publication_validators.h"

#include "core/text/text.h"
#include "language/ir/module_program.h"
#include "metadata/source/publication_validators.h"

namespace pelmora77 {
namespace {

// Loads the module once under the key and discards the program.
configuration::ModuleSourceCheck module_load_check(std::string key) {
  return [key](const std::u16string&, std::string_view utf8, const std::vector<uint8_t>& image,
               std::u16string* error) {
    module_ir::ModuleProgram program;
    std::string failure;
    if (program.load(std::string(utf8), std::string(image.begin(), image.end()), key, &failure))
      return true;
    if (error != nullptr) *error = utf8_to_utf16(failure);
    return false;
  };
}

}  // namespace

bool validate_module_for_publication(const std::string& key, const std::u16string& path,
                                     const source::ModuleResource& resource,
                                     std::u16string* message) {
  return configuration::check_module_for_publication(path, resource.text, resource.ir,
                                                     module_load_check(key), message);
}

void install_publication_validators(configuration::BundlePublisher& publisher,
                                    const std::u16string& binding_key) {
  const std::string key = module::utf16_to_utf8(binding_key);
  publisher.set_module_validator(configuration::make_module_validator(module_load_check(key)));
  publisher.set_form_validator(configuration::make_form_validator(module_load_check(key)));
}

}  // namespace pelmora77
