// Shared CDX fixtures of the storage tests: keys of a given width, a template with tags, and a
// file written by the system's writer from a map of tag entries.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "storage/cdx/cdx_writer.h"
#include "tests/support/cdx_template_builder.h"

namespace pelmora77::test {

inline database::CdxKey cdx_key(const std::string& text, size_t width = 0) {
  database::CdxKey key(text.begin(), text.end());
  if (key.size() < width) key.resize(width, ' ');
  return key;
}

inline CdxTagSpec tag_spec(const std::string& name, const std::string& key_expression,
                           uint16_t key_length = 10, const std::string& filter = "",
                           bool descending = false) {
  CdxTagSpec spec;
  spec.name = name;
  spec.key_expression = key_expression;
  spec.key_length = key_length;
  spec.filter_expression = filter;
  spec.descending = descending;
  return spec;
}

// The message with which the CDX reader and writer refuse a damaged file.
inline std::string invalid(const std::string& message) { return "invalid CDX: " + message; }

inline std::string key_text(const database::CdxKey& key) {
  return std::string(key.begin(), key.end());
}

// Writes `output` from a template holding `tags`, with the entries given per tag name.
inline void write_cdx_fixture(
    const std::filesystem::path& folder, const std::string& name,
    const std::vector<CdxTagSpec>& tags,
    const std::map<std::string, std::vector<database::CdxLeafEntry>>& entries) {
  const auto template_path = folder / (name + ".template.cdx");
  write_cdx_template(template_path, {tags});
  database::write_cdx(template_path, folder / name, [&](const database::CdxTagMetadata& tag) {
    database::CdxTagEntries produced{tag.name, {}};
    if (auto found = entries.find(tag.name); found != entries.end())
      produced.entries = found->second;
    return produced;
  });
}

}  // namespace pelmora77::test
