// Styles and texts: the checks every style patch and every stored text must pass, applying a
// style patch to a range (cells, row or column formats, or the table format), the text
// orientation attribute, and bringing a document up to format version 7 with its page header and
// footer records converted.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

MoxelStatus validate_style(const MoxelBinaryCell& patch);
// At most 16,777,216 UTF-16 units, no U+0000, and Windows-1251 throughout.
MoxelStatus validate_text(std::u16string_view text);

// Kind as for a copy: 0 rectangle (cells), 1 row formats, 2 column formats, 3 the table format.
// clear_mask names style attributes first removed from every touched record. A failure changes
// nothing.
MoxelStatus apply_style(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                        uint32_t right, const MoxelBinaryCell& patch, uint32_t clear_mask,
                        uint32_t kind);

MoxelStatus set_text_orientation(MoxelBinaryCell& cell, int32_t degrees);

MoxelStatus upgrade_document_version(MoxelBinaryDocument& document);
// Only 6 -> 7 (or no change); the bytes are rewritten only on success.
MoxelStatus convert_header_footer(std::vector<uint8_t>& bytes, uint8_t from_version,
                                  uint8_t to_version);

}  // namespace pelmora77::moxel
