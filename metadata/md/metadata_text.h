// The metadata brace-list text of a configuration ("Main MetaData Stream"): a tree of brace lists
// whose leaves are quoted strings, read into MetadataNode trees, plus the small node queries with
// which the section readers walk it.
//
// The parser is one forward pass bounded by a depth limit (64 below the root) and an element
// limit (250,000 per parse), so damaged or hostile text costs bounded time and memory. Every
// failure throws std::runtime_error with one of the fixed messages below; nothing of a failed
// parse survives. A parser, its text and its tree belong to one call; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::application {

struct MetadataNode {
  bool is_list = false;
  std::u16string text;
  std::vector<MetadataNode> children;
  int32_t offset = 0;

  size_t child_count() const { return children.size(); }
};

inline constexpr uint32_t kMetadataMaxDepth = 64;
inline constexpr uint32_t kMetadataMaxElements = 250000;
inline constexpr size_t kMetadataTextLimit = 4194304;

// Failure messages of the parser, exactly as callers see them in what().
inline constexpr const char* kMetadataLimitExceeded = "metadata nesting/node limit exceeded";
inline constexpr const char* kMetadataUnexpectedEnd = "unexpected metadata end";
inline constexpr const char* kMetadataUnexpectedToken = "unexpected metadata token";
inline constexpr const char* kMetadataUnterminatedString = "unterminated metadata string";
inline constexpr const char* kMetadataUnterminatedList = "unterminated metadata list";
inline constexpr const char* kMetadataSignatureMissing = "MainDataContDef is missing";
inline constexpr const char* kMetadataRootNotList = "metadata root is not a list";

struct MetadataTextParser {
  const std::u16string* text = nullptr;
  uint32_t position = 0;
  uint32_t node_count = 0;

  explicit MetadataTextParser(const std::u16string& source) : text(&source) {}

  void skip_separators();
  MetadataNode read_element(uint32_t depth);
  MetadataNode read_list(uint32_t depth);
};

// The list that encloses the list beginning with "MainDataContDef".
MetadataNode read_metadata_root(MetadataTextParser& parser);
// Convenience: a fresh parser over the text, then read_metadata_root.
MetadataNode parse_metadata_root(const std::u16string& text);

// A list whose first child is a string equal to key.
bool list_has_key(const MetadataNode& node, const std::u16string& key);
// The first direct child list whose first child is a string equal to key; null when none.
const MetadataNode* find_child_list(const MetadataNode& list, const std::u16string& key);
// Pre-order search for a list whose first child is the string name (the node itself first).
const MetadataNode* find_descendant_list(const MetadataNode& node, const std::u16string& name);
// The children before the first list child; empty for a string node.
std::vector<const MetadataNode*> leading_strings(const MetadataNode& node);
// The first leading string of every entry of the first "Refers" list at or below the node.
std::vector<std::u16string> read_refers_list(const MetadataNode& node);
// Element 3 when present and not empty, else element 1, else empty.
std::u16string pick_display_text(const std::vector<const MetadataNode*>& strings);
void add_unique_text(std::vector<std::u16string>& texts, const std::u16string& text);
// The text of the child at index when it is a string; otherwise empty.
std::u16string element_text(const MetadataNode& list, size_t index);

enum class TraitFamily { document_kind, subconto_kind };

// "1" gives true, "0" false; anything else (or no element) gives false and one diagnostic.
bool read_trait_flag(const MetadataNode& list, size_t index, ApplicationModel& model,
                     const std::u16string& stream_name, TraitFamily family);

// One "GenJrnlFldDef" entry as a general journal field.
JournalColumnDefinition read_general_journal_field(const MetadataNode& entry,
                                                   const std::u16string& stream_name);

}  // namespace pelmora77::application
