// No resource-only libraries natively: every load fails as Windows would fail it for a path
// that names nothing, or as not supported.
#include "platform/resource_library.h"

#include "platform/os_file.h"
#include "platform/path_status.h"

namespace pelmora77::platform {

ResourceLibraryHandle load_resource_library(const std::u16string& path, uint32_t& error) {
  error = path_status(path).kind == PathKind::missing ? error_file_not_found : error_not_supported;
  return nullptr;
}

bool enumerate_resources(ResourceLibraryHandle, std::vector<ResourceInstance>&, uint32_t& error) {
  error = error_not_supported;
  return false;
}

void free_resource_library(ResourceLibraryHandle) {}

}  // namespace pelmora77::platform
