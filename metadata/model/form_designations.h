// Which of an object's forms is its main form and which its choice form: the setter that binds a
// designated text to one form, the copy of the bound forms into the object's form fields, and the
// resolver that list, journal and choice windows call to decide which form to open. The resolver
// answers with a closed set of codes and never changes the model.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/model/application_model.h"

namespace pelmora77::application {

// The two forms a designation names; the numbers are those the windows pass.
enum class FormRole : int32_t {
  main = 0,
  choice = 1,
};

struct FormDesignationResult {
  const FormEntry* form = nullptr;
  FormRole requested_role = FormRole::main;
  FormRole effective_role = FormRole::main;
  bool explicit_request = false;
  bool fell_back = false;
  std::u16string code;
};

void set_form_designation(FormDesignationSet& set, FormRole role, const std::u16string& text,
                          const SrcLocation& location);
void apply_form_designations(MetadataObject& object);
// explicit_form and expected_key may be empty.
FormDesignationResult resolve_form_designation(const FormDesignationSet& set, FormRole role,
                                               const std::u16string& explicit_form,
                                               const std::u16string& expected_key);

}  // namespace pelmora77::application
