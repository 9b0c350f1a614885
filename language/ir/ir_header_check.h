// The header check that the metadata library asks of IR found beside a module: whether the image
// was made from exactly this module text. Only the header is read (magic, version, the text's
// digest and length, producer), so the check stays cheap for every module of a base.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pelmora77::module_ir {

// True when the image's header names this UTF-8 text (its SHA-256 and byte length) and is of a
// version the decoder reads; false for any other image, a damaged one included.
bool ir_header_matches_text(const std::vector<uint8_t>& image, std::string_view utf8);

}  // namespace pelmora77::module_ir
