#include "app/launcher/login/compact_quoted_text.h"

namespace pelmora77 {

std::string compact_quoted_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_literal = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_literal) {
      out.push_back(c);
      if (c != '"') continue;
      if (i + 1 < text.size() && text[i + 1] == '"') {
        out.push_back('"');
        ++i;
        continue;
      }
      in_literal = false;
      continue;
    }
    if (c == '"') {
      out.push_back(c);
      in_literal = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t line_end = text.find('\n', i + 2);
      if (line_end == std::string_view::npos) break;
      i = line_end;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace pelmora77
