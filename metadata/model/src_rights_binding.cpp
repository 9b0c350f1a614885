// Binding the rights profiles of a source tree. The listing goes through the tree's guarded
// reads, which answer with a code instead of throwing, so a folder that vanishes or cannot be
// enumerated while the loader runs ends as a reported failure of this step, not as an exception
// through a loader that promises none.
#include "metadata/model/src_rights_binding.h"

#include <set>
#include <vector>

#include "metadata/model/name_keys.h"
#include "metadata/rights/rights_definition.h"
#include "metadata/rights/rights_profile.h"
#include "metadata/source/windows_path.h"
#include "platform/file_system.h"

namespace pelmora77::application {
namespace {

struct BoundTarget {
  std::u16string id;
  std::u16string name;
};

// A chart of accounts wins over a constant, a constant over an object.
bool find_bound_target(const ApplicationModel& model, const std::u16string& kind,
                       const std::u16string& name, BoundTarget* target) {
  if (kind == u"account") {
    if (const ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(name)) {
      *target = {chart->id, chart->chart_code};
      return true;
    }
  }
  if (kind == u"constant") {
    for (const ConstantDefinition& constant : model.constants) {
      if (constant.name != name && constant.id != name) continue;
      *target = {constant.id, constant.name};
      return true;
    }
  }
  for (const MetadataObject& object : model.objects) {
    if (object.kind != kind || (object.name != name && object.id != name)) continue;
    *target = {object.id, object.name};
    return true;
  }
  return false;
}

void keep_first_error(std::u16string* error, const std::u16string& message) {
  if (error != nullptr && error->empty()) *error = message;
}

// The definition of one parsed profile; false when a block names an unknown object by a name
// (an unknown metadata id only drops its block).
bool bind_profile(const ParsedRightsProfile& profile, const std::u16string& name,
                  const std::u16string& display_path, const ApplicationModel& model,
                  RightsDefinition* definition, std::u16string* error) {
  bool ok = true;
  definition->name = name;
  definition->source = display_path;
  definition->location = {display_path, 0};
  append_common_rights_entries(profile, definition->location, definition->entries);
  for (const auto& [key, rights] : profile.objects) {
    const size_t separator = key.find(u'\n');
    if (separator == std::u16string::npos) continue;
    const std::u16string kind = key.substr(0, separator);
    const std::u16string object_name = key.substr(separator + 1);
    BoundTarget target;
    if (!find_bound_target(model, kind, object_name, &target)) {
      if (!is_src_metadata_id(object_name)) {
        ok = false;
        keep_first_error(
            error, display_path + u": объект прав не найден в application model: " + object_name);
      }
      continue;
    }
    definition->entries.push_back(object_rights_entry(
        kind, std::move(target.id), std::move(target.name), rights, definition->location));
  }
  return ok;
}

}  // namespace

bool bind_src_rights(source::SrcWorkspace& tree, ApplicationModel* model, std::u16string* error) {
  if (model == nullptr) return false;
  const std::u16string folder = kSrcRightsFolder;
  platform::PathInfo info;
  const bool inspected = platform::path_info(source::join_path(tree.root, {folder}), &info);
  if (inspected && info.kind != platform::PathKind::directory) return false;
  std::vector<std::u16string> files;
  if (!inspected || !source::list_src_resources(tree, folder, u".txt", &files)) {
    const std::u16string code = inspected ? tree.last_error : u"src-resource-unavailable";
    keep_first_error(error, u"Src/Права: список профилей прав не прочитан: " + code);
    model->rights_loaded = false;
    return false;
  }
  bool ok = true;
  std::set<std::u16string> taken_names;
  for (const std::u16string& file : files) {
    const std::u16string name = file.substr(0, file.size() - 4);
    if (name.empty() || !taken_names.insert(fold_name_case(name)).second) {
      ok = false;
      continue;
    }
    std::u16string text;
    std::u16string display_path;
    if (!source::read_src_resource(tree, folder + u"/" + file, &text, &display_path)) {
      ok = false;
      continue;
    }
    const ParsedRightsProfile profile = parse_rights_profile(text, display_path);
    if (!profile.ok) {
      ok = false;
      keep_first_error(error, profile.error);
      continue;
    }
    RightsDefinition definition;
    if (!bind_profile(profile, name, display_path, *model, &definition, error)) ok = false;
    model->rights.push_back(std::move(definition));
  }
  model->rights_loaded = ok;
  return ok;
}

}  // namespace pelmora77::application
