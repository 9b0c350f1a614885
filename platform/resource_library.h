// Libraries opened only for the resources they hold (no code of them runs) and the inventory of
// those resources: every (type, name, language) instance with its size. Windows loads the file
// as an image-resource data file; natively nothing can be loaded this way and the load fails
// with error_not_supported (error_file_not_found for a path that names nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::platform {

using ResourceLibraryHandle = void*;

// Codes of the native stand-in, numbered as Windows numbers them.
inline constexpr uint32_t error_not_supported = 50;

// A resource type or name: an integer id (below 0x10000) or a string.
struct ResourceId {
  bool is_integer = false;
  uint16_t integer = 0;
  std::u16string text;
};

struct ResourceInstance {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  uint32_t size = 0;
};

// Loads the library as resources only; nullptr with the system error in error on failure.
ResourceLibraryHandle load_resource_library(const std::u16string& path, uint32_t& error);

// Every resource instance, types then names then languages in the system's order. An instance
// that cannot be looked up, and a type or name whose inner listing fails, is skipped. False,
// with the system error, only when the types cannot be listed and the system reports an error.
bool enumerate_resources(ResourceLibraryHandle library, std::vector<ResourceInstance>& instances,
                         uint32_t& error);

// Releases the library; harmless for nullptr.
void free_resource_library(ResourceLibraryHandle library);

}  // namespace pelmora77::platform
