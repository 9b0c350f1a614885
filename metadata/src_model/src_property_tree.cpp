// Property-file parser and leaf walker. One pass over the text; nodes are built in place in their
// parent's vector, and the stack of open blocks points only at nodes whose parent vector no longer
// grows while they are open (a node's own vector grows only while it is on top).
#include "metadata/src_model/src_property_tree.h"

#include <limits>

#include "metadata/src_model/src_property_values.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

namespace {

struct Pending {
  SrcPropertyNode* node = nullptr;
  size_t depth = 0;
};

size_t leading_tabs(const std::u16string& line) {
  size_t depth = 0;
  while (depth < line.size() && line[depth] == u'\t') ++depth;
  return depth;
}

class PropertyTreeParser {
 public:
  PropertyTreeParser(SrcPropertyNode& root, BareLines bare_lines)
      : bare_lines_(bare_lines), stack_{&root} {}

  // One line without its line feed, starting at `position`.
  bool take_line(const std::u16string& line, int32_t position) {
    const std::u16string content = trim_src_text(line);
    if (content.empty()) return true;
    const size_t depth = leading_tabs(line);
    if (content == u"{") return open_block(depth, position);
    if (!settle_pending()) return false;
    if (content == u"}") return close_block(depth);
    return add_key_line(content, depth, position);
  }

  bool finish(const SrcPropertyNode& root) {
    return settle_pending() && stack_.size() == 1 && !root.children.empty();
  }

 private:
  bool open_block(size_t depth, int32_t position) {
    if (pending_.node != nullptr) {
      if (depth != pending_.depth) return false;
      stack_.push_back(pending_.node);
      pending_ = {};
      return true;
    }
    if (depth + 1 != stack_.size()) return false;
    SrcPropertyNode& anonymous = stack_.back()->children.emplace_back();
    anonymous.position = position;
    stack_.push_back(&anonymous);
    return true;
  }

  // A key line with an empty value must have opened a block by now.
  bool settle_pending() {
    if (pending_.node == nullptr) return true;
    if (pending_.node->value.empty()) return false;
    pending_ = {};
    return true;
  }

  bool close_block(size_t depth) {
    if (stack_.size() < 2 || stack_.size() != depth + 2) return false;
    stack_.pop_back();
    return true;
  }

  bool add_key_line(const std::u16string& content, size_t depth, int32_t position) {
    if (depth + 1 != stack_.size()) return false;
    SrcPropertyNode node;
    node.position = position;
    const size_t colon = content.find(u':');
    if (colon != std::u16string::npos) {
      node.key = trim_src_text(content.substr(0, colon));
      node.value = decode_src_value(content.substr(colon + 1));
    } else if (bare_lines_ == BareLines::allowed) {
      node.key = content;
      node.value = u"1";
    } else {
      return false;
    }
    pending_ = {&stack_.back()->children.emplace_back(std::move(node)), depth};
    return true;
  }

  BareLines bare_lines_;
  std::vector<SrcPropertyNode*> stack_;
  Pending pending_;
};

}  // namespace

bool parse_src_property_tree(const std::u16string& text, SrcPropertyNode* root,
                             BareLines bare_lines) {
  if (root == nullptr) return false;
  *root = SrcPropertyNode{};
  // Positions are 32-bit offsets; a longer text could not be located.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  PropertyTreeParser parser(*root, bare_lines);
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(u'\n', begin);
    if (end == std::u16string::npos) end = text.size();
    if (!parser.take_line(text.substr(begin, end - begin), static_cast<int32_t>(begin))) {
      return false;
    }
    begin = end + 1;
  }
  return parser.finish(*root);
}

bool apply_src_property_leaves(const SrcPropertyNode& node, const std::u16string& prefix,
                               const std::u16string& context, const ApplicationModel& model,
                               std::vector<AccountingParameter>& parameters) {
  for (const SrcPropertyNode& child : node.children) {
    const std::u16string path = prefix.empty() ? child.key : prefix + u'.' + child.key;
    const bool accepted =
        child.children.empty()
            ? add_src_property(path, child.value, context, child.position, model, parameters)
            : apply_src_property_leaves(child, path, context, model, parameters);
    if (!accepted) return false;
  }
  return true;
}

std::u16string kind_from_russian_word(const std::u16string& word) {
  if (word == u"Справочник") return u"catalog";
  if (word == u"Документ") return u"document";
  if (word == u"Журнал") return u"journal";
  if (word == u"Отчет" || word == u"Отчёт") return u"report";
  if (word == u"Обработка") return u"processing";
  return {};
}

}  // namespace pelmora77::application
