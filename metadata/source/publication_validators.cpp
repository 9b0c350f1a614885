// The session's validators of published forms and modules.
#include "metadata/source/publication_validators.h"

#include <exception>

#include "metadata/forms/object_form.h"
#include "metadata/source/source_text.h"

namespace pelmora77::configuration {

bool check_module_for_publication(const std::u16string& path, const std::u16string& text,
                                  const std::vector<uint8_t>& image, const ModuleSourceCheck& check,
                                  std::u16string* message) {
  std::string utf8;
  try {
    utf8 = source::wide_to_utf8_strict(text);
  } catch (const std::exception&) {
    if (message != nullptr) *message = u"Src: модуль содержит недопустимый UTF-8";
    return false;
  }
  if (!check) return true;
  std::u16string error;
  if (check(path, utf8, image, &error)) return true;
  if (message != nullptr)
    *message = u"Src: модуль отклонён до публикации " + path + u";status=" + error;
  return false;
}

FormValidator make_form_validator(ModuleSourceCheck check) {
  return [check](const BundleRequest& request, const source::FormResource& form,
                 std::u16string* message) {
    const auto description = form::parse_object_form(form.form_text, request.object_name,
                                                     request.form_name, form.logical_name);
    if (!description.valid) {
      if (message != nullptr) *message = u"Src: форма отклонена до публикации";
      return false;
    }
    if (form.module_logical_name.empty()) return true;
    return check_module_for_publication(form.module_logical_name, form.module_text, form.module_ir,
                                        check, message);
  };
}

ModuleValidator make_module_validator(ModuleSourceCheck check) {
  return [check](const std::u16string& path, const source::ModuleResource& module,
                 std::u16string* message) {
    return check_module_for_publication(path, module.text, module.ir, check, message);
  };
}

}  // namespace pelmora77::configuration
