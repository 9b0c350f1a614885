// Cutting a source-tree text into the lines its line-oriented readers walk.
#include "metadata/src_loader/src_identity_index.h"

#include "metadata/model/name_keys.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

std::vector<SrcTextLine> split_src_lines(const std::u16string& text) {
  std::vector<SrcTextLine> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = text.substr(start, end - start);
    SrcTextLine entry;
    while (static_cast<size_t>(entry.tabs) < line.size() && line[entry.tabs] == u'\t') {
      ++entry.tabs;
    }
    entry.content = trim_src_text(line);
    entry.position = static_cast<int32_t>(start);
    lines.push_back(std::move(entry));
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::u16string> split_src_tokens(const std::u16string& line) {
  std::vector<std::u16string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_wide_space(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !is_wide_space(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

}  // namespace pelmora77::application
