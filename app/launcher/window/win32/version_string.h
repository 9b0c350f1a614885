// Reads one string of a file's version block (the Russian-language, Unicode string table), as
// the plug-in checks compare a library's product name or version with the one they expect.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora77 {

// True when "\StringFileInfo\041904B0\<name>" of the block equals expected exactly (case
// included); false for a missing block or value.
bool version_string_equals(const void* version_block, const std::wstring& name,
                           const std::wstring& expected);

}  // namespace pelmora77
