// The form font size; read by every font lookup of the presentation layer.
#include "app/presentation/form_font_size.h"

#include <algorithm>
#include <atomic>

namespace pelmora77 {
namespace {

std::atomic<int32_t> half_points{20};

}  // namespace

void set_form_font_half_points(int32_t value) { half_points = std::clamp<int32_t>(value, 12, 48); }

int32_t form_font_half_points() { return half_points; }

}  // namespace pelmora77
