// Shared objects loaded with dlopen; an ordinal is looked up in the library's exported ordinal
// table, which stands in for the numbered exports of a DLL, and a name that is no symbol of the
// library in its table of named exports.
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "platform/text_conversion.h"

namespace pelmora77::platform {

SharedLibraryHandle load_shared_library(const std::u16string& path, uint32_t* error) {
  const std::string name = utf16_to_utf8(path);
  void* library = name.empty() ? nullptr : ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && error != nullptr) *error = ENOENT;
  return library;
}

void* find_export_by_ordinal(SharedLibraryHandle library, uint32_t ordinal) {
  if (library == nullptr || ordinal == 0) return nullptr;
  const auto* table =
      static_cast<const SharedLibraryOrdinal*>(::dlsym(library, kOrdinalTableSymbol));
  if (table == nullptr) return nullptr;
  for (; table->ordinal != 0; ++table) {
    if (table->ordinal == ordinal) return table->function;
  }
  return nullptr;
}

void* find_export_by_name(SharedLibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  if (void* symbol = ::dlsym(library, name)) return symbol;
  const auto* table =
      static_cast<const SharedLibraryNamedExport*>(::dlsym(library, kNamedTableSymbol));
  if (table == nullptr) return nullptr;
  for (; table->name != nullptr; ++table) {
    if (std::strcmp(table->name, name) == 0) return table->function;
  }
  return nullptr;
}

std::u16string shared_library_file_name(const std::u16string& stem) {
  return u"lib" + stem + u".so";
}

void free_shared_library(SharedLibraryHandle library) {
  if (library != nullptr) ::dlclose(library);
}

}  // namespace pelmora77::platform
