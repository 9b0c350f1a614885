// Libraries of the system loaded at run time and their plain exports found by ordinal. On
// Windows a library is a DLL whose unnamed exports are numbered by its module-definition file;
// natively it is a shared object that stands in for the numbers with one exported table
// (SharedLibraryOrdinal records under kOrdinalTableSymbol, ended by ordinal 0).
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::platform {

using SharedLibraryHandle = void*;

// One numbered export of a native shared library.
struct SharedLibraryOrdinal {
  uint32_t ordinal = 0;
  void* function = nullptr;
};

// The symbol under which a native shared library publishes its ordinal table.
inline constexpr const char* kOrdinalTableSymbol = "pelmora_ordinal_exports";

// Loads the library at the path; nullptr on failure with the system error in *error (when
// given).
SharedLibraryHandle load_shared_library(const std::u16string& path, uint32_t* error = nullptr);

// The export with that ordinal; nullptr for a null handle or a missing ordinal.
void* find_export_by_ordinal(SharedLibraryHandle library, uint32_t ordinal);

// The export with that name; nullptr for a null handle or a missing name.
void* find_export_by_name(SharedLibraryHandle library, const char* name);

// Releases the library; harmless for nullptr.
void free_shared_library(SharedLibraryHandle library);

}  // namespace pelmora77::platform
