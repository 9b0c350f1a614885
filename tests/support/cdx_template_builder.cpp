#include "tests/support/cdx_template_builder.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace pelmora77::test {

namespace {

constexpr size_t kPage = 512;
constexpr size_t kHeader = 1024;

std::string tag_header(uint32_t root, uint16_t key_length, uint8_t options, uint32_t version,
                       bool descending, const std::string& key, const std::string& filter) {
  if (key.size() + filter.size() > 512)
    throw std::invalid_argument("CDX test expressions too long");
  std::string header(kHeader, '\0');
  put_cdx_u32(header, 0, root);
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<char>(version >> (24 - 8 * i));
  put_cdx_u16(header, 12, key_length);
  header[14] = static_cast<char>(options);
  header[15] = 1;
  put_cdx_u16(header, 502, descending ? 1 : 0);
  put_cdx_u16(header, 506, static_cast<uint16_t>(filter.size()));
  put_cdx_u16(header, 510, static_cast<uint16_t>(key.size()));
  header.replace(512, key.size(), key);
  header.replace(512 + key.size(), filter.size(), filter);
  return header;
}

// A root leaf without compression: 6-byte packed entries (32 record bits, 8 + 8 count bits);
// trailing spaces are not stored.
std::string root_leaf(const std::vector<std::pair<std::string, uint32_t>>& entries,
                      uint16_t key_length) {
  std::string page(kPage, '\0');
  put_cdx_u16(page, 0, 3);
  put_cdx_u16(page, 2, static_cast<uint16_t>(entries.size()));
  put_cdx_u32(page, 4, 0xFFFFFFFFu);
  put_cdx_u32(page, 8, 0xFFFFFFFFu);
  put_cdx_u32(page, 14, 0xFFFFFFFFu);
  page[18] = static_cast<char>(0xFF);
  page[19] = static_cast<char>(0xFF);
  page[20] = 32;
  page[21] = 8;
  page[22] = 8;
  page[23] = 6;
  size_t space = 488;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string key = entries[i].first;
    if (key.size() > key_length) throw std::invalid_argument("CDX test key too long");
    const size_t trailing = key_length - key.size();
    if (key.size() + 6 > space) throw std::invalid_argument("CDX test directory too large");
    space -= key.size();
    page.replace(24 + space, key.size(), key);
    const size_t at = 24 + i * 6;
    put_cdx_u32(page, at, entries[i].second);
    page[at + 4] = 0;
    page[at + 5] = static_cast<char>(trailing);
  }
  put_cdx_u16(page, 12, static_cast<uint16_t>(space - 6 * entries.size()));
  return page;
}

}  // namespace

void put_cdx_u16(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

void put_cdx_u32(std::string& bytes, size_t at, uint32_t value) {
  put_cdx_u16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
  put_cdx_u16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

std::string build_cdx_template(const CdxTemplateSpec& spec) {
  // Layout: directory header, directory root leaf, then per tag its header and its empty root.
  const size_t directory_leaf = kHeader;
  std::vector<std::pair<std::string, uint32_t>> directory;
  std::string tags;
  size_t at = directory_leaf + kPage;
  for (const CdxTagSpec& tag : spec.tags) {
    uint8_t options = 0x60;
    if (!tag.filter_expression.empty()) options |= 0x08;
    if (tag.unique) options |= 0x01;
    tags += tag_header(static_cast<uint32_t>(at + kHeader), tag.key_length, options, 0,
                       tag.descending, tag.key_expression, tag.filter_expression);
    tags += root_leaf({}, tag.key_length);
    directory.emplace_back(tag.name, static_cast<uint32_t>(at));
    at += kHeader + kPage;
  }
  // The directory lists tag names in key order (plain byte order is enough for ASCII names).
  std::sort(directory.begin(), directory.end());
  std::string bytes = tag_header(static_cast<uint32_t>(directory_leaf), spec.directory_key_length,
                                 0xE0, spec.directory_version, false, "", "");
  bytes += root_leaf(directory, spec.directory_key_length);
  bytes += tags;
  return bytes;
}

void write_cdx_template(const std::filesystem::path& path, const CdxTemplateSpec& spec) {
  write_file(path, build_cdx_template(spec));
}

}  // namespace pelmora77::test
