// The byte rules every text file of the source tree is held to before it is decoded
// (Windows-1251, CR LF line ends, no byte-order mark, no byte 0x98, control bytes only inside
// string literals and "//" comments), the rule for one folder or file name of the tree, and the
// strict UTF-8 / UTF-16 conversions of the workspace. Every check raises a Failure
// (core/failure.h) whose code and text are exactly its code; nothing returns a partial result.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77::source {

// Longest logical name, in UTF-16 code units.
inline constexpr size_t max_logical_name_length = 160;

// Raises the code of the first violation ("src-resource-utf8-bom-forbidden",
// "src-resource-invalid-cp1251-byte", "src-resource-control-byte-forbidden:offset=N",
// "src-resource-must-use-crlf").
void check_src_text_rules(std::string_view bytes);

// Raises "source logical name is invalid" or "source logical name is Windows-reserved".
void check_source_logical_name(std::u16string_view name);

// True when the part of the name before its first "." is a Windows device name (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9), compared without regard to ASCII case.
bool is_windows_reserved_name(std::u16string_view name);

// Raise on malformed input; see the codes in source_text.cpp.
std::u16string utf8_to_wide_strict(std::string_view text);
std::string wide_to_utf8_strict(std::u16string_view text);

// Copy without leading and trailing space, TAB, CR and LF.
std::u16string trim_text_whitespace(std::u16string_view text);

}  // namespace pelmora77::source
