// The optional rights plug-in of the program: the library "VantorGlobalRights.dll" beside the
// executable (no other folder is searched), bound for one session policy when its interface
// version answers 1; and a small path helper.
//
// Promises: binding never fails and shows nothing: a missing file sets absent, an unreadable
// path, a failed load or a wrong interface version leave both entry points empty. The library is
// freed when the last holder of the binding lets it go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77::dovoruzudi_data_access {

inline constexpr char16_t kRightsPluginFile[] = u"VantorGlobalRights.dll";

using RightsAbiFunction = int32_t (*)();
using RightsProfileFunction = int32_t (*)(const char* text, size_t length);
using RightsEvaluateFunction = void* (*)(const void* request, void* reply);

class CustomLibrary {
 public:
  // Binds the plug-in beside the running executable.
  CustomLibrary();
  // Binds the plug-in in the given folder (the executable's folder in the program).
  explicit CustomLibrary(const std::u16string& folder);
  ~CustomLibrary();
  CustomLibrary(const CustomLibrary&) = delete;
  CustomLibrary& operator=(const CustomLibrary&) = delete;

  void* module = nullptr;
  bool absent = false;
  RightsProfileFunction profile = nullptr;
  RightsEvaluateFunction evaluate = nullptr;

 private:
  void bind(const std::u16string& folder);
};

}  // namespace pelmora77::dovoruzudi_data_access

namespace pelmora77 {

// The part after the last "\\" or "/"; the whole text without either; empty for an empty path.
std::u16string file_name_of_path(std::u16string_view path);

}  // namespace pelmora77
