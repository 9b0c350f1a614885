// Where the saved values of one base and one user live: a file of the user's local
// application-data folder, named by a hash of the base path and the user, so that two bases or
// two users never share their settings and a base moved elsewhere starts afresh.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77::value {

// <local application data>/Pelmora77/saved-values/<16 hex digits>.sv1, the digits the 64-bit
// FNV-1a hash (the system's own offset basis) of the UTF-8 base path, a NUL and the UTF-8 user
// name ("passwordless" when nobody logged in). Empty when the folder is unknown or the path would
// be too long for the system.
std::u16string saved_values_file_path(std::u16string_view base_path, std::u16string_view user_name);

// The file name part alone, for tests and for callers that keep the store elsewhere.
std::u16string saved_values_file_name(std::u16string_view base_path, std::u16string_view user_name);

}  // namespace pelmora77::value
