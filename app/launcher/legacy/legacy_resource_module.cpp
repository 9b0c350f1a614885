// The start-up's rule for loading the legacy resource library.
#include "app/launcher/legacy/legacy_resource_module.h"

#include "platform/path_status.h"

namespace pelmora77 {

std::u16string legacy_resource_library_path(const State& state) {
  if (state.legacy_platform_folder.empty()) return {};
  std::u16string path = state.legacy_platform_folder;
  // Keep the folder's own separator style (both builds accept '/', only Windows accepts '\\').
  if (path.back() != u'\\' && path.back() != u'/') {
    path += path.find(u'/') != std::u16string::npos ? u'/' : u'\\';
  }
  return path + u"1zrcrus.dll";
}

void connect_legacy_resource_module(State& state, const form::ResourceLoader& loader) {
  form::unload_resource_modules(state.resource_module);
  if (!state.legacy_platform_enabled) return;
  // Never a bare file name: that would load whatever the current folder holds.
  const std::u16string path = legacy_resource_library_path(state);
  if (path.empty() || platform::path_status(path).kind != platform::PathKind::file) return;
  form::load_resource_module(state.resource_module, path, nullptr, loader);
}

}  // namespace pelmora77
