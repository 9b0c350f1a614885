// Names of the source tree written from the configuration file: the strict Windows-1251 form of
// every name and text file, the exact-basename check, the canonical object name, the folder of
// each object kind and the case key under which two names are one name.
//
// Promises:
//  - every failure is a configuration_materializer::Failure with a snake_case code and an
//    English message; a character without an exact Windows-1251 byte is refused, never replaced;
//  - a name accepted by canonical_basename is returned exactly as given;
//  - canonical_case_key gives equal keys exactly for names that invariant upper case makes equal;
//    it raises a standard runtime error whose text is "canonical_case_mapping_failed" when the
//    system cannot map a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77 {

// The key for equality and ordering of names in the tree (ordinal order of the keys).
std::u16string canonical_case_key(std::u16string_view name);

namespace configuration_materializer {

// Windows-1251 bytes, no terminator and no byte-order mark. "serialized_text_too_large" past the
// 32-bit conversion limit, "canonical_name_not_cp1251" for a character outside the code page.
std::vector<uint8_t> to_cp1251(std::u16string_view text);

// The name unchanged when it is a safe exact Windows file name; "canonical_name_unsafe" or
// "canonical_name_reserved" otherwise.
std::u16string canonical_basename(std::u16string_view name);

// The name rewritten to letters, digits and "_", then checked; the failure's message is
// "Invalid canonical name: " and the name as given.
std::u16string canonical_object_name(std::u16string_view name);

// The folder of an object kind word ("catalog" -> Справочники, ...); empty for other words.
std::u16string object_kind_folder(std::u16string_view kind);

}  // namespace configuration_materializer
}  // namespace pelmora77
