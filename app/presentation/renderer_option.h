// The renderer word of the command line: "win32" (0) or "html5" (1), exact and case-sensitive.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora77 {

// True with the renderer set for a known word; false (renderer unchanged) for anything else.
bool parse_renderer_option(std::u16string_view text, int32_t& renderer);

}  // namespace pelmora77
