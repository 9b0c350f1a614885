// Which of an object's forms is its main form and which its choice form: the setter that binds a
// designated text to one form, the copy of the bound forms into the object's form fields, and the
// resolver that list, journal and choice windows call to decide which form to open. The resolver
// answers with a closed set of codes and never changes the model.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/model/application_model.h"

namespace pelmora77::application {

struct FormDesignationResult {
  const FormEntry* form = nullptr;
  int32_t requested_role = 0;
  int32_t effective_role = 0;
  bool explicit_request = false;
  bool fell_back = false;
  std::u16string code;
};

// role: false main form, true choice form.
void set_form_designation(FormDesignationSet& set, bool choice_role, const std::u16string& text,
                          const SrcLocation& location);
void apply_form_designations(MetadataObject& object);
// role: 0 main, 1 choice. explicit_form and expected_key may be empty.
FormDesignationResult resolve_form_designation(const FormDesignationSet& set, int32_t role,
                                               const std::u16string& explicit_form,
                                               const std::u16string& expected_key);

}  // namespace pelmora77::application
