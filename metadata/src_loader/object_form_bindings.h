// The object form file ("Форма.frm") of a catalog, document, report or processing of the source
// tree: the standard field roles that its controls bind to the object's attributes, and the
// parsed form, kept by the loader as the object's form resource.
//
// A missing file or a form that does not parse changes nothing; only two controls that bind one
// attribute with different roles fail. Each call changes only its own object and output.
#pragma once

#include <string>

#include "metadata/forms/object_form.h"
#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77::source {

// One object form read from the tree: whose it is, the digest of its bytes and the parsed form.
// (FormResource of this namespace is the form as the tree's bundle publishes it.)
struct ObjectFormResource {
  std::u16string kind;
  std::u16string object_id;
  std::string fingerprint;
  std::string fingerprint_extra;
  form::ObjectFormDescription description;
  bool bound = false;  // set once the loader bound its controls to the model's fields
};

}  // namespace pelmora77::source

namespace pelmora77::application {

// "Справочники/<name>/Форма.frm" and the like for catalogs, documents, reports and processings;
// empty for every other kind.
std::u16string object_form_path(const MetadataObject& object);

// False only for a role conflict; `resource`, when given, receives a form that parsed.
bool read_object_form_bindings(source::SrcWorkspace& tree, MetadataObject* object,
                               source::ObjectFormResource* resource);

}  // namespace pelmora77::application
