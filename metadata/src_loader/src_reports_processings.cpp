// Undeclared reports and processings found by their form files; form source bindings.
#include "metadata/src_loader/src_reports_processings.h"

#include <algorithm>

#include <exception>

#include "metadata/source/zentak_project.h"
#include "platform/file_system.h"

namespace pelmora77::form {

void take_src_form_binding(ObjectFormDescription& description, SrcBundleForm& bundle) {
  description.module_text = std::move(bundle.module_text);
  description.resource_text = std::move(bundle.resource_text);
  description.resource_fingerprint = std::move(bundle.resource_fingerprint);
  description.resource_extra_text = std::move(bundle.resource_extra_text);
  bundle.module_text.clear();
  bundle.resource_text.clear();
  bundle.resource_fingerprint.clear();
  bundle.resource_extra_text.clear();
  description.binding_kind =
      bundle.binding_kind >= 1 && bundle.binding_kind <= 3 ? bundle.binding_kind : 0;
  description.binding_entries = bundle.binding_entries;
}

}  // namespace pelmora77::form

namespace pelmora77::application {
namespace {

// Where a relative path of the tree lies; empty when it cannot be mapped.
std::u16string tree_path(const source::SrcWorkspace& tree, const std::u16string& relative) {
  std::u16string path;
  try {
    source::resolve_src_read_path(tree, &path, relative);
  } catch (const std::exception&) {
    path.clear();
  }
  return path;
}

}  // namespace

void add_src_report_processing_objects(source::SrcWorkspace& tree, ApplicationModel& model) {
  static const std::pair<const char16_t*, const char16_t*> pairs[] = {{u"processing", u"Обработки"},
                                                                      {u"report", u"Отчеты"}};
  for (const auto& [kind, folder] : pairs) {
    const std::u16string path = tree_path(tree, folder);
    platform::PathInfo info;
    if (!platform::path_info(path, &info) || info.kind != platform::PathKind::directory) continue;
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(path, &entries)) continue;
    std::vector<std::u16string> names;
    for (const auto& entry : entries) {
      if (entry.kind != platform::PathKind::directory) continue;
      platform::PathInfo form;
      const std::u16string form_path =
          tree_path(tree, std::u16string(folder) + u"/" + entry.name + u"/Форма.frm");
      if (platform::path_info(form_path, &form) && form.kind == platform::PathKind::file) {
        names.push_back(entry.name);
      }
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const bool known =
          std::any_of(model.objects.begin(), model.objects.end(),
                      [&, kind = kind](const auto& o) { return o.kind == kind && o.name == name; });
      if (known) continue;
      MetadataObject object;
      object.id = u"src-" + std::u16string(kind) + u":" + name;
      object.kind = kind;
      object.name = name;
      object.presentation = name;
      object.main_form_id = object.id;
      object.location = {std::u16string(folder) + u"/" + name + u"/Форма.frm", 0};
      model.objects.push_back(std::move(object));
    }
  }
}

}  // namespace pelmora77::application
