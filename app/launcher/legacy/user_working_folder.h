// The user's working folder that form module contexts hand to the language ("КаталогПользователя"):
// the user's own folder from the users file, relative folders taken from the base folder, or
// the base's "USERS" folder. Windows path rules on both builds.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// UTF-8 text of the folder; empty when the base folder is empty or not absolute, or when the
// result is drive-relative ("D:x") or has neither a drive nor a network share. user_folder is
// the logged-in user's working folder, null without a logged-in user.
std::string user_working_folder(std::u16string_view base_folder, const std::u16string* user_folder);

// Lexically normal form with backslashes: "." dropped, "name\.." removed, ".." at the root
// dropped, separators collapsed. Exposed for its tests.
std::u16string lexically_normal_windows_path(std::u16string_view path);

}  // namespace pelmora77
