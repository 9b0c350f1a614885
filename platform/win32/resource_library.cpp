// Resource libraries loaded with LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE and
// walked with the three nested resource enumerations; every callback asks to go on.
#include "platform/resource_library.h"

#include <windows.h>

namespace pelmora77::platform {
namespace {

ResourceId resource_id(LPCWSTR id) {
  ResourceId result;
  if (IS_INTRESOURCE(id)) {
    result.is_integer = true;
    result.integer = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(id));
    return result;
  }
  for (LPCWSTR c = id; *c != L'\0'; ++c) result.text.push_back(static_cast<char16_t>(*c));
  return result;
}

struct Walk {
  std::vector<ResourceInstance>* instances = nullptr;
};

BOOL CALLBACK on_language(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                          LONG_PTR parameter) {
  auto& walk = *reinterpret_cast<Walk*>(parameter);
  HRSRC resource = FindResourceExW(module, type, name, language);
  if (resource == nullptr) return TRUE;
  ResourceInstance instance;
  instance.type = resource_id(type);
  instance.name = resource_id(name);
  instance.language = language;
  instance.size = SizeofResource(module, resource);
  walk.instances->push_back(std::move(instance));
  return TRUE;
}

BOOL CALLBACK on_name(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR parameter) {
  EnumResourceLanguagesW(module, type, name, on_language, parameter);
  return TRUE;
}

BOOL CALLBACK on_type(HMODULE module, LPWSTR type, LONG_PTR parameter) {
  EnumResourceNamesW(module, type, on_name, parameter);
  return TRUE;
}

}  // namespace

ResourceLibraryHandle load_resource_library(const std::u16string& path, uint32_t& error) {
  const std::wstring name(path.begin(), path.end());
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  error = module == nullptr ? GetLastError() : 0;
  return module;
}

bool enumerate_resources(ResourceLibraryHandle library, std::vector<ResourceInstance>& instances,
                         uint32_t& error) {
  Walk walk;
  walk.instances = &instances;
  SetLastError(0);
  if (EnumResourceTypesW(static_cast<HMODULE>(library), on_type,
                         reinterpret_cast<LONG_PTR>(&walk))) {
    error = 0;
    return true;
  }
  error = GetLastError();
  return error == 0;
}

void free_resource_library(ResourceLibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace pelmora77::platform
