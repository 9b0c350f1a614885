// Loading, inventory labels and order of the resource module.
#include "metadata/interfaces/resource_module.h"

#include <algorithm>
#include <tuple>

namespace pelmora77::form {
namespace {

std::u16string decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

const char16_t* standard_type_name(uint16_t id) {
  switch (id) {
    case 1:
      return u"RT_CURSOR";
    case 2:
      return u"RT_BITMAP";
    case 3:
      return u"RT_ICON";
    case 4:
      return u"RT_MENU";
    case 5:
      return u"RT_DIALOG";
    case 6:
      return u"RT_STRING";
    case 7:
      return u"RT_FONTDIR";
    case 8:
      return u"RT_FONT";
    case 9:
      return u"RT_ACCELERATOR";
    case 10:
      return u"RT_RCDATA";
    case 11:
      return u"RT_MESSAGETABLE";
    case 12:
      return u"RT_GROUP_CURSOR";
    case 14:
      return u"RT_GROUP_ICON";
    case 16:
      return u"RT_VERSION";
    case 24:
      return u"RT_MANIFEST";
    default:
      return nullptr;
  }
}

}  // namespace

const ResourceLoader& system_resource_loader() {
  static const ResourceLoader loader{platform::load_resource_library, platform::enumerate_resources,
                                     platform::free_resource_library};
  return loader;
}

ResourceModule::~ResourceModule() { unload_resource_modules(*this); }

std::u16string resource_id_label(const platform::ResourceId& id) {
  return id.is_integer ? u"#" + decimal(id.integer) : id.text;
}

std::u16string resource_type_label(const platform::ResourceId& type) {
  if (type.is_integer) {
    if (const char16_t* name = standard_type_name(type.integer)) return name;
  }
  return resource_id_label(type);
}

void unload_resource_modules(ResourceModule& module) {
  module.entries.clear();
  if (module.module != nullptr && module.loader != nullptr) module.loader->release(module.module);
  module.module = nullptr;
  module.loader = nullptr;
}

void load_resource_module(ResourceModule& module, const std::u16string& path, std::u16string* error,
                          const ResourceLoader& loader) {
  unload_resource_modules(module);
  uint32_t code = 0;
  platform::ResourceLibraryHandle library = loader.load(path, code);
  if (library == nullptr) {
    if (error != nullptr) {
      *error = u"1zrcrus.dll не загружена как ресурсный модуль (ошибка " + decimal(code) + u")";
    }
    return;
  }
  module.module = library;
  module.loader = &loader;
  std::vector<platform::ResourceInstance> instances;
  if (!loader.enumerate(library, instances, code)) {
    if (error != nullptr) {
      *error = u"Не удалось перечислить ресурсы 1zrcrus.dll (ошибка " + decimal(code) + u")";
    }
    unload_resource_modules(module);
    return;
  }
  module.entries.reserve(instances.size());
  for (const auto& instance : instances) {
    module.entries.push_back({resource_type_label(instance.type), resource_id_label(instance.name),
                              instance.language, instance.size});
  }
  // std::u16string compares code unit by code unit, a proper prefix first.
  std::sort(module.entries.begin(), module.entries.end(),
            [](const ResourceEntry& a, const ResourceEntry& b) {
              return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
            });
}

}  // namespace pelmora77::form
