// Readings of the type texts of constants and attributes: the object kind a qualified type
// ("Справочник.Товары") names, and the class of value a type text stands for.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::application {

struct MetadataParameter;
struct ConstantDefinition;

// The canonical kind word ("catalog", "document", "enumeration", ...) of the part before the
// first "."; empty when there is no "." or the part names no object kind.
std::u16string qualified_type_prefix(const std::u16string& qualified_type);

namespace type_class {
inline constexpr int32_t other = 0;
inline constexpr int32_t string = 1;
inline constexpr int32_t number = 2;
inline constexpr int32_t date = 3;
inline constexpr int32_t boolean = 4;
inline constexpr int32_t reference = 5;
}  // namespace type_class

// String, number, date and boolean by their Russian, English and one-letter names in any letter
// case; a reference for an object kind word ("Справочник", "Document", ...) alone or before a
// qualified name; other for anything else.
int32_t classify_type_name(const std::u16string& type_text);
int32_t classify_type_name(const MetadataParameter& attribute);
int32_t classify_type_name(const ConstantDefinition& constant);

}  // namespace pelmora77::application
