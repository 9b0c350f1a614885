// Reports and processings that the source tree holds as folders with a form file but does not
// declare in its object list, and the move of a form's source binding into its parsed form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/forms/object_form.h"
#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77::form {

// The source binding that the tree's bundle gives one form.
struct SrcBundleForm {
  std::u16string module_text;
  std::u16string resource_text;
  std::string resource_fingerprint;
  std::u16string resource_extra_text;
  int32_t binding_kind = 0;
  std::vector<SourceBindingEntry> binding_entries;
};

// Moves the texts into the description (leaving the bundle's empty), copies the binding kind
// (1 to 3; anything else becomes 0) and the entries.
void take_src_form_binding(ObjectFormDescription& description, SrcBundleForm& bundle);

}  // namespace pelmora77::form

namespace pelmora77::application {

// Processings first, then reports, each in name order; never fails.
void add_src_report_processing_objects(source::SrcWorkspace& tree, ApplicationModel& model);

}  // namespace pelmora77::application
