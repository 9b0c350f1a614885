// DLLs loaded with their own folder searched first for their dependencies; exports by name, or
// by ordinal through GetProcAddress with the ordinal in place of a name.
#include "platform/shared_library.h"

#include <windows.h>

namespace pelmora77::platform {

SharedLibraryHandle load_shared_library(const std::u16string& path, uint32_t* error) {
  const std::wstring name(path.begin(), path.end());
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr && error != nullptr) *error = GetLastError();
  return module;
}

void* find_export_by_ordinal(SharedLibraryHandle library, uint32_t ordinal) {
  if (library == nullptr || ordinal == 0 || ordinal > 0xFFFF) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
}

void* find_export_by_name(SharedLibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::u16string shared_library_file_name(const std::u16string& stem) { return stem + u".dll"; }

void free_shared_library(SharedLibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace pelmora77::platform
