// Layout streams ("PMTLOAD"): what a configuration's materialisation stores in place of a stored
// table the binary reader refuses. The stream names a substitute (an empty placeholder, the sample
// report layout, or a layout built from the section names the filling module text outputs), and
// reading it gives an ordinary read result, so every consumer treats a substitute like a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tabledoc/moxel_document.h"

namespace pelmora77::moxel {

MoxelReadResult read_layout_stream(const std::vector<uint8_t>& bytes);
MoxelReadResult build_sample_layout();
MoxelReadResult build_layout_from_module_text(std::u16string_view module_text);
// The section names the text outputs, in order of discovery; "Основная" when there are none.
std::vector<std::u16string> collect_output_section_names(std::u16string_view module_text);

}  // namespace pelmora77::moxel
