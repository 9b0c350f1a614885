#include "app/presentation/renderer_option.h"

namespace pelmora77 {

bool parse_renderer_option(std::u16string_view text, int32_t& renderer) {
  if (text == u"win32") {
    renderer = 0;
    return true;
  }
  if (text == u"html5") {
    renderer = 1;
    return true;
  }
  return false;
}

}  // namespace pelmora77
