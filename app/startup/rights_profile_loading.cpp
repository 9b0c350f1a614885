// Loading the user's rights profile from the source tree of the session.
#include "app/startup/rights_profile_loading.h"

#include <exception>

#include "app/launcher/state/application_state.h"
#include "metadata/rights/rights_definition.h"
#include "metadata/rights/rights_profile_file.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77 {

namespace {

constexpr char16_t kRightsFolder[] = u"Права/";

bool read_profile_text(State& state, const std::u16string& name, std::u16string* text,
                       std::u16string* relative_path) {
  if (!state.source_root) return false;
  source::SrcWorkspace& workspace = *state.source_root;
  *relative_path = kRightsFolder + name + u".txt";
  if (source::read_src_resource(workspace, *relative_path, text)) return true;
  try {
    *relative_path = kRightsFolder + rights_profile_file_name(name);
  } catch (const std::exception&) {
    return false;  // the name has no safe file name, so no such file can exist
  }
  return source::read_src_resource(workspace, *relative_path, text);
}

}  // namespace

bool load_rights_profile(State& state, std::u16string* error) {
  const std::u16string name = state.user_rights_name;
  if (name.empty()) return true;
  std::u16string text;
  std::u16string relative_path;
  if (!read_profile_text(state, name, &text, &relative_path)) {
    if (error != nullptr) *error = u"В Src отсутствует профиль прав «" + name + u"».";
    return false;
  }
  const application::ParsedRightsProfile parsed =
      application::parse_rights_profile(text, relative_path);
  if (!parsed.ok) {
    if (error != nullptr) *error = parsed.error;
    return false;
  }
  // Without a model every object block is dropped, so the profile grants less, never more.
  static const application::ApplicationModel kNoModel;
  const application::ApplicationModel& model = state.model ? *state.model : kNoModel;
  LoadedRightsProfile profile;
  profile.name = name;
  profile.text = std::move(text);
  profile.definition = application::build_rights_definition(parsed, name, relative_path, model);
  state.rights_profiles.push_back(std::move(profile));
  state.rights_profiles_rebinding = false;
  activate_rights_profile(state, state.rights_profiles.back());
  return true;
}

const LoadedRightsProfile* find_loaded_rights_profile(const State& state) {
  if (state.user_rights_name.empty()) return nullptr;
  for (auto it = state.rights_profiles.rbegin(); it != state.rights_profiles.rend(); ++it) {
    if (it->name == state.user_rights_name) return &*it;
  }
  return nullptr;
}

void activate_rights_profile(State& state, const LoadedRightsProfile& profile) {
  state.active_rights_profile = static_cast<int32_t>(&profile - state.rights_profiles.data());
  state.current_rights = profile.definition;
}

}  // namespace pelmora77
