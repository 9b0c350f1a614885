// Folder links for tests of code that must refuse them: a symbolic link on Linux, a junction
// (a mount-point reparse point, which needs no privilege) on Windows.
#pragma once

#include <filesystem>

namespace pelmora77::test {

// False when this system cannot make one (the caller skips its case and says so).
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace pelmora77::test
