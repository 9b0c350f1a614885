// Libraries of the system loaded at run time and their plain exports found by ordinal or by
// name. On Windows a library is a DLL whose unnamed exports are numbered by its module-definition
// file; natively it is a shared object that stands in for the numbers with one exported table
// (SharedLibraryOrdinal records under kOrdinalTableSymbol, ended by ordinal 0), and for names
// that a shared object's symbols cannot carry with another (SharedLibraryNamedExport records
// under kNamedTableSymbol, ended by a null name).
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

// One export of a native shared library under a name that is not a plain symbol.
struct SharedLibraryNamedExport {
  const char* name = nullptr;
  void* function = nullptr;
};

// The symbols under which a native shared library publishes its ordinal and name tables.
inline constexpr const char* kOrdinalTableSymbol = "pelmora_ordinal_exports";
inline constexpr const char* kNamedTableSymbol = "pelmora_named_exports";

// The file name of a library of the system from its stem: "Pelmora" -> "Pelmora.dll" on
// Windows, "libPelmora.so" natively.
std::u16string shared_library_file_name(const std::u16string& stem);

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
