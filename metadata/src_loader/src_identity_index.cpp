// Cutting a source-tree text into the lines its line-oriented readers walk.
#include "metadata/src_loader/src_identity_index.h"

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

}  // namespace pelmora77::application
