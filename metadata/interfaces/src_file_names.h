// The names of files and folders of the source tree and the strict reading of its text files,
// shared by the interface tree, the launcher and the writer of the tree, so that a name written
// by one is found by the others and a text is never decoded with a guess.
//
// Promises:
//  - check_canonical_name gives the same on-disk name for the same logical name on every build,
//    or raises a Failure (core/failure.h) whose code is "canonical_name_unsafe",
//    "canonical_name_not_cp1251" or "canonical_name_reserved"; a character without an exact
//    Windows-1251 byte is refused, never replaced by a look-alike.
//  - read_cp1251_text_file and is_reparse_point never raise: every problem is the answer false.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// The name the logical name is stored under: the same length, every byte other than an ASCII
// letter or digit, "_" or a Windows-1251 letter replaced by "_".
std::u16string check_canonical_name(std::u16string_view logical_name);

// True when the path itself is a symbolic link, junction or other reparse point; false also when
// its attributes cannot be read.
bool is_reparse_point(const std::u16string& path);

namespace interface_layout {

// Reads a whole text file of the source tree. False when the path is not a plain regular file (a
// folder, a link, missing), is 2 GiB or larger, cannot be read, or breaks the source-tree text
// rules (metadata/source/source_text.h: Windows-1251 without byte 0x98, CR LF line ends, no
// byte-order mark). The CR LF pairs stay in the text. On false the output is unspecified.
bool read_cp1251_text_file(const std::u16string& path, std::u16string& output);

}  // namespace interface_layout
}  // namespace pelmora77
