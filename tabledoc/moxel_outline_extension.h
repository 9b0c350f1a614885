// The extension block that carries row and column outline groups after the last regular part of
// a Moxel file (magic "PMMXLGRP"): the only bytes that may follow the named areas.
#pragma once

#include "tabledoc/moxel_document.h"
#include "tabledoc/moxel_reader.h"

namespace pelmora77::moxel {

// Called once after the named areas, with the document's final row and column counts: accepts
// the end of the bytes, or reads and validates the groups into document.outline_groups, or
// refuses whatever else follows.
MoxelStatus read_outline_extension(MoxelByteCursor& cursor, MoxelBinaryDocument& document);

}  // namespace pelmora77::moxel
