// The ISFOLDER code of a new catalog element or group: "1" for a group, "2" for an element.
//
// Promises: writes only the one field of the given row; an unusable value changes nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// A boolean writes "1" (true) or "2"; a number whose text (trimmed, "," read as ".") is exactly
// "1" or "2" writes it; an undefined or empty value writes nothing. Anything else throws
// "<column>: catalog folder flag requires typed boolean or numeric 1/2".
void write_catalog_folder_flag(own_document_storage::Image& image, uint32_t row,
                               std::string_view column, const value::V7Value& value);

}  // namespace pelmora77::data
