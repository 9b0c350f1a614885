// The legacy platform's resource library held for the session: loaded as a pure resource file
// (no code of it runs) with the inventory of every resource it holds, sorted by type label,
// name label and language. Loading never raises; a failure leaves the module empty and, when
// asked for, words the reason in the caller's error text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resource_library.h"

namespace pelmora77::form {

struct ResourceEntry {
  std::u16string type;  // "RT_ICON", "MYDATA", "#300"
  std::u16string name;  // "#7", "ABOUT"
  uint16_t language = 0;
  uint32_t size = 0;
};

// What loading needs of the operating system; tests put their own calls in its place.
struct ResourceLoader {
  platform::ResourceLibraryHandle (*load)(const std::u16string& path, uint32_t& error) = nullptr;
  bool (*enumerate)(platform::ResourceLibraryHandle library,
                    std::vector<platform::ResourceInstance>& instances, uint32_t& error) = nullptr;
  void (*release)(platform::ResourceLibraryHandle library) = nullptr;
};

// The platform layer's resource calls.
const ResourceLoader& system_resource_loader();

class ResourceModule {
 public:
  ResourceModule() = default;
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  ~ResourceModule();

  platform::ResourceLibraryHandle module = nullptr;
  std::vector<ResourceEntry> entries;
  // How module was loaded, and so how it is released.
  const ResourceLoader* loader = nullptr;
};

// "#" and the decimal value for an integer id, else the string itself.
std::u16string resource_id_label(const platform::ResourceId& id);

// The symbolic name of a standard integer type ("RT_BITMAP"), else resource_id_label.
std::u16string resource_type_label(const platform::ResourceId& type);

// Unloads what the module held, loads the library at the path and takes the sorted inventory.
void load_resource_module(ResourceModule& module, const std::u16string& path,
                          std::u16string* error = nullptr,
                          const ResourceLoader& loader = system_resource_loader());

// Clears the inventory and releases the library; harmless on an empty module.
void unload_resource_modules(ResourceModule& module);

}  // namespace pelmora77::form
