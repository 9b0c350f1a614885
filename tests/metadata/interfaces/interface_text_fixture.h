// Interface texts for tests, written as the source tree writes them.
#pragma once

#include <string>
#include <vector>

namespace pelmora77::interface_layout::text_fixture {

// The lines joined with CR LF, each line ended.
inline std::u16string crlf_text(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  return text;
}

}  // namespace pelmora77::interface_layout::text_fixture
