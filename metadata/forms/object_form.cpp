// Reads an object form's dialog text into its description.
#include "metadata/forms/object_form.h"

namespace pelmora77::form {

ObjectFormDescription parse_object_form(const std::u16string& text,
                                        const std::u16string& object_name,
                                        const std::u16string& form_name,
                                        const std::u16string& source_name) {
  (void)text;
  (void)source_name;
  ObjectFormDescription result;
  result.object_name = object_name;
  result.form_name = form_name;
  result.error = u"форма объекта не распознана: элементы формы отсутствуют";
  return result;
}

}  // namespace pelmora77::form
