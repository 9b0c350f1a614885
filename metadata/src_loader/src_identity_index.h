// The working records that the readers of a source tree share with its loader: the identity index
// (every full identity of the object list with the metadata id written beside it) and the text
// lines of a property file as the line-oriented readers walk them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pelmora77::application {

// Full identity ("Справочник.Товары", "Константа.Ставка", ...) -> metadata id, exact keys.
using SrcIdentityIndex = std::map<std::u16string, std::u16string>;

// One line of a text cut at line feeds: its leading tabs, its trimmed content and the UTF-16
// offset of its first character.
struct SrcTextLine {
  int32_t tabs = 0;
  std::u16string content;
  int32_t position = 0;
};

std::vector<SrcTextLine> split_src_lines(const std::u16string& text);

// The white-space-separated tokens of a line (tabs and spaces alike).
std::vector<std::u16string> split_src_tokens(const std::u16string& line);

}  // namespace pelmora77::application
