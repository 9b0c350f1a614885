// Recognising the installed legacy platform's program folder, for the probe that offers the
// standard start mode: the folder must hold the three libraries of the table and "Account.dll".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pelmora77 {

struct LegacyPlatformLibrary {
  std::u16string_view file_name;
  std::string_view version;
  // Expected SHA-256 (64 hexadecimal digits) and size of the supported build; empty / 0 while
  // no build has been measured, and the probe then skips those comparisons.
  std::string_view sha256;
  uint64_t size;
};

inline constexpr std::array<LegacyPlatformLibrary, 3> kLegacyPlatformLibraries = {{
    {u"BkEnd.dll", "7.70.027", "", 0},
    {u"RoZer32.dll", "7.70.014", "", 0},
    {u"UserDef.dll", "7.70.027", "", 0},
}};

// True when the folder is a directory holding every table file and "Account.dll" as regular
// files; a status error counts as missing.
bool is_legacy_platform_folder(std::u16string_view folder);

}  // namespace pelmora77
