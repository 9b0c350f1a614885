// Standard field roles of an object's attributes, taken from the controls of its form file.
#include "metadata/src_loader/object_form_bindings.h"

#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

std::u16string object_form_path(const MetadataObject& object) {
  // A journal's folder holds its structure but no object form.
  if (object.kind == u"journal") return {};
  const std::u16string folder = object_src_folder(object.kind);
  if (folder.empty()) return {};
  return folder + u'/' + object.name + u"/Форма.frm";
}

bool read_object_form_bindings(source::SrcWorkspace& tree, MetadataObject* object,
                               source::ObjectFormResource* resource) {
  if (object == nullptr) return true;
  const std::u16string path = object_form_path(*object);
  if (path.empty()) return true;
  std::u16string text;
  std::u16string name;
  source::ResourceIdentity identity;
  if (!source::read_src_resource(tree, path, &text, &name, &identity)) return true;
  form::ObjectFormDescription description = form::parse_object_form(text, object->name, {}, name);
  if (!description.valid) return true;
  for (const auto& control : description.controls) {
    if (control.role == 0 || control.role_binding_name.empty()) continue;
    MetadataParameter* target = nullptr;
    for (auto& attribute : object->attributes) {
      if (attribute.name == control.role_binding_name &&
          (control.text_13.empty() || attribute.id == control.text_13)) {
        target = &attribute;
        break;
      }
    }
    if (target == nullptr) continue;
    if (target->form_role != 0 && target->form_role != control.role) return false;
    target->form_role = control.role;
    target->form_role_location =
        control.location.source.empty()
            ? SrcLocation{name, 0}
            : SrcLocation{control.location.source, control.location.offset};
  }
  if (resource != nullptr) {
    resource->kind = object->kind;
    resource->object_id = object->id;
    resource->fingerprint = identity.sha256;
    resource->fingerprint_extra.clear();
    resource->description = std::move(description);
  }
  return true;
}

}  // namespace pelmora77::application
