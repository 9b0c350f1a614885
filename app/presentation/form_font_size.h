// The size of the form font, a process-wide value in half points: 20 (10 pt) until the saved
// preference or the font-size dialog sets it, always within 12 to 48.
#pragma once

#include <cstdint>

namespace pelmora77 {

// Stores the size clamped to 12..48.
void set_form_font_half_points(int32_t value);
int32_t form_font_half_points();

}  // namespace pelmora77
