// Small text and path helpers the launcher's own files share. Not for other parts of the
// program: they keep their own rules for names, paths and the environment.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// Compares two texts as the base list does: case-insensitive for Latin and Cyrillic letters,
// then by UTF-16 units. Negative, zero or positive.
int compare_ignoring_case(std::u16string_view a, std::u16string_view b);
bool equal_ignoring_case(std::u16string_view a, std::u16string_view b);

// A folder joined with one element, with the separator of the running system.
std::u16string join_path(std::u16string_view folder, std::u16string_view element);

// The value of a variable as UTF-8 text, empty when absent.
std::string read_environment_text(std::u16string_view name);

// The extension from the last dot of the path's last element, compared as ".ert" without case.
bool has_external_report_extension(std::u16string_view path);

}  // namespace pelmora77
