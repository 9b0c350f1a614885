// The Windows meaning of a path, decided by this code alone so that both builds read a path the
// same way (the native build's std::filesystem would take "C:\x" for a relative name and "\" for
// a letter). Paths are UTF-16 texts; "\" and "/" both separate elements in both builds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::source {

// True for a path with a root: a drive letter and colon ("C:x" too, which Windows reads against
// that drive's current folder), a leading separator, or a UNC or device prefix.
bool has_windows_root(std::u16string_view path);

// The length of the root part of an absolute path ("C:\", "\\server\share\", "/", "\\?\C:\"); 0
// for a relative path.
size_t windows_root_length(std::u16string_view path);

// The elements between separators, empty elements dropped ("a//b" has two).
std::vector<std::u16string> split_path_elements(std::u16string_view path);

// The elements of a relative path with every "." element dropped: the form resource keys and
// lookups use.
std::vector<std::u16string> relative_path_elements(std::u16string_view path);

// True when Windows would read the element as ".." (it drops trailing dots and spaces, so ".. "
// and "..." do not name a file either).
bool is_parent_element(std::u16string_view element);

// True when an element names the same file in both builds: Windows would drop its trailing dots
// or spaces, read "name:stream" as a stream, or open a device for CON, NUL, COM1, ...; such an
// element is refused instead of meaning one thing on Windows and another on Linux.
bool is_portable_element(std::u16string_view element);

// One UTF-16 unit folded the way Windows compares names without regard to case (ASCII, Latin-1,
// Greek and Cyrillic letters; other units unchanged).
char16_t fold_name_case(char16_t unit);
bool names_equal_ignoring_case(std::u16string_view left, std::u16string_view right);

// The elements joined to a base folder with the build's own separator.
std::u16string join_path(std::u16string_view base, const std::vector<std::u16string>& elements);

// The last element of a path, empty when there is none.
std::u16string last_path_element(std::u16string_view path);

}  // namespace pelmora77::source
