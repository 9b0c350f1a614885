// The property files (".mdp") of the source tree as a tree of key/value nodes: the parser of their
// tab-indented text, the walker that hands every leaf of a subtree to the property typing under a
// dotted path, and the Russian object kind words used inside their values.
//
// The text format: one entry per line; the number of tabs at the start of a line is its depth;
// "key: value" lines (or bare "key" lines where a file allows them); a "{" line at the depth of
// the key line before it opens that node's block, whose lines stand one tab deeper, up to the "}"
// line at the same depth as the "{"; a "{" with no key line before it opens an anonymous block (a
// list item). A key line with nothing after its colon must open a block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::application {

struct SrcPropertyNode {
  // Text before the first colon, trimmed; the whole trimmed line for a bare line; empty for an
  // anonymous block and the root.
  std::u16string key;
  // Text after the first colon, decoded as a property value; "1" for a bare line.
  std::u16string value;
  // UTF-16 offset of the node's line from the start of the text (0 for the root).
  int32_t position = 0;
  std::vector<SrcPropertyNode> children;
  bool operator==(const SrcPropertyNode&) const = default;
};

enum class BareLines { refused, allowed };

// Parses the whole decoded text of a property file into `root` (reset first). True when the text
// is well formed and has at least one line at depth 0; on false `root` holds a partial tree that
// callers do not use. Never throws for malformed text and reports nothing: the caller reports its
// own code.
bool parse_src_property_tree(const std::u16string& text, SrcPropertyNode* root,
                             BareLines bare_lines);

// Hands every leaf below `node` to add_src_property under its dotted path ("prefix.key"; the key
// alone under an empty prefix), at the leaf's position in the resource `context`. Stops at the
// first leaf that is not accepted and returns false.
bool apply_src_property_leaves(const SrcPropertyNode& node, const std::u16string& prefix,
                               const std::u16string& context, const ApplicationModel& model,
                               std::vector<AccountingParameter>& parameters);

// "Справочник" gives "catalog", "Документ" "document", "Журнал" "journal", "Отчет" and "Отчёт"
// "report", "Обработка" "processing"; anything else (a lower-case word too) gives empty.
std::u16string kind_from_russian_word(const std::u16string& word);

}  // namespace pelmora77::application
