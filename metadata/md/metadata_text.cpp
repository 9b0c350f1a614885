// Parser and node queries of the metadata brace-list text.
#include "metadata/md/metadata_text.h"

#include <stdexcept>

#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

const std::u16string kSignature = u"{\"MainDataContDef\"";

bool is_separator(char16_t c) { return c == u',' || c == 0 || c == 0xFEFF || is_wide_space(c); }

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

}  // namespace

bool list_has_key(const MetadataNode& node, const std::u16string& key) {
  return node.is_list && !node.children.empty() && !node.children.front().is_list &&
         node.children.front().text == key;
}

void MetadataTextParser::skip_separators() {
  while (position < text->size() && is_separator((*text)[position])) ++position;
}

MetadataNode MetadataTextParser::read_element(uint32_t depth) {
  if (depth > kMetadataMaxDepth) fail(kMetadataLimitExceeded);
  if (++node_count > kMetadataMaxElements) fail(kMetadataLimitExceeded);
  skip_separators();
  if (position >= text->size()) fail(kMetadataUnexpectedEnd);
  const char16_t c = (*text)[position];
  if (c == u'{') return read_list(depth);
  if (c != u'"') fail(kMetadataUnexpectedToken);
  MetadataNode node;
  node.offset = static_cast<int32_t>(position);
  ++position;
  for (;;) {
    if (position >= text->size()) fail(kMetadataUnterminatedString);
    const char16_t unit = (*text)[position++];
    if (unit != u'"') {
      node.text.push_back(unit);
      continue;
    }
    if (position < text->size() && (*text)[position] == u'"') {
      node.text.push_back(u'"');
      ++position;
      continue;
    }
    return node;
  }
}

MetadataNode MetadataTextParser::read_list(uint32_t depth) {
  MetadataNode node;
  node.is_list = true;
  node.offset = static_cast<int32_t>(position);
  ++position;
  for (;;) {
    skip_separators();
    if (position >= text->size()) fail(kMetadataUnterminatedList);
    if ((*text)[position] == u'}') {
      ++position;
      return node;
    }
    node.children.push_back(read_element(depth + 1));
  }
}

MetadataNode read_metadata_root(MetadataTextParser& parser) {
  const std::u16string& text = *parser.text;
  const size_t found =
      text.size() < kSignature.size() ? std::u16string::npos : text.find(kSignature);
  if (found == std::u16string::npos) fail(kMetadataSignatureMissing);
  size_t start = found;
  if (found > 0) {
    const size_t brace = text.rfind(u'{', found - 1);
    if (brace != std::u16string::npos) start = brace;
  }
  parser.position = static_cast<uint32_t>(start);
  MetadataNode root = parser.read_element(0);
  if (!root.is_list) fail(kMetadataRootNotList);
  return root;
}

MetadataNode parse_metadata_root(const std::u16string& text) {
  MetadataTextParser parser(text);
  return read_metadata_root(parser);
}

const MetadataNode* find_child_list(const MetadataNode& list, const std::u16string& key) {
  for (const MetadataNode& child : list.children) {
    if (list_has_key(child, key)) return &child;
  }
  return nullptr;
}

const MetadataNode* find_descendant_list(const MetadataNode& node, const std::u16string& name) {
  if (list_has_key(node, name)) return &node;
  for (const MetadataNode& child : node.children) {
    if (!child.is_list) continue;
    if (const MetadataNode* found = find_descendant_list(child, name)) return found;
  }
  return nullptr;
}

std::vector<const MetadataNode*> leading_strings(const MetadataNode& node) {
  std::vector<const MetadataNode*> strings;
  for (const MetadataNode& child : node.children) {
    if (child.is_list) break;
    strings.push_back(&child);
  }
  return strings;
}

std::vector<std::u16string> read_refers_list(const MetadataNode& node) {
  std::vector<std::u16string> ids;
  const MetadataNode* refers = find_descendant_list(node, u"Refers");
  if (refers == nullptr) return ids;
  for (size_t i = 1; i < refers->children.size(); ++i) {
    const std::vector<const MetadataNode*> strings = leading_strings(refers->children[i]);
    if (!strings.empty() && !strings.front()->text.empty()) ids.push_back(strings.front()->text);
  }
  return ids;
}

std::u16string pick_display_text(const std::vector<const MetadataNode*>& strings) {
  if (strings.size() > 3 && !strings[3]->text.empty()) return strings[3]->text;
  if (strings.size() > 1 && !strings[1]->text.empty()) return strings[1]->text;
  return {};
}

void add_unique_text(std::vector<std::u16string>& texts, const std::u16string& text) {
  if (text.empty()) return;
  for (const std::u16string& existing : texts) {
    if (existing == text) return;
  }
  texts.push_back(text);
}

std::u16string element_text(const MetadataNode& list, size_t index) {
  if (index >= list.children.size() || list.children[index].is_list) return {};
  return list.children[index].text;
}

bool read_trait_flag(const MetadataNode& list, size_t index, ApplicationModel& model,
                     const std::u16string& stream_name, TraitFamily family) {
  if (index < list.children.size() && !list.children[index].is_list) {
    const std::u16string& text = list.children[index].text;
    if (text == u"1") return true;
    if (text == u"0") return false;
  }
  if (family == TraitFamily::document_kind) {
    model.add_diagnostic(u"document-lifecycle-traits-invalid",
                         u"MD: некорректное поле свойств вида документа.",
                         {stream_name, list.offset});
  } else {
    model.add_diagnostic(u"subconto-traits-invalid", u"MD: некорректное свойство вида субконто.",
                         {stream_name, list.offset});
  }
  return false;
}

JournalColumnDefinition read_general_journal_field(const MetadataNode& entry,
                                                   const std::u16string& stream_name) {
  JournalColumnDefinition field;
  const std::vector<const MetadataNode*> strings = leading_strings(entry);
  if (strings.size() < 2) return field;
  field.id = strings[0]->text;
  field.name = strings[1]->text;
  field.display_name = pick_display_text(strings);
  field.is_general = true;
  field.location = {stream_name, entry.offset};
  if (!is_decimal_digits(field.id)) return field;
  JournalColumnSource source;
  source.field_id = field.id;
  source.field_name = field.name;
  source.field_ref = field::LogicalFieldRef::attribute_field(field.id);
  source.location = field.location;
  field.sources.push_back(std::move(source));
  field.sources_resolved = true;
  return field;
}

}  // namespace pelmora77::application
