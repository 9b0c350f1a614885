// Test fixture writer: a template CDX file holding only its tags (directory header, one tag
// header per tag with key and filter expressions, an empty root leaf per tag), for the CDX
// writer to fill. Written from the page layout directly, without the system's own writer, so
// that readers and writer are checked against an independent encoding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::test {

struct CdxTagSpec {
  std::string name;
  std::string key_expression;
  uint16_t key_length = 10;
  std::string filter_expression;  // sets the filter option when not empty
  bool unique = false;
  bool descending = false;
};

struct CdxTemplateSpec {
  std::vector<CdxTagSpec> tags;
  uint16_t directory_key_length = 10;
  uint32_t directory_version = 0;
};

std::string build_cdx_template(const CdxTemplateSpec& spec);
void write_cdx_template(const std::filesystem::path& path, const CdxTemplateSpec& spec);

// Raw page helpers for damaging or hand-building CDX fixtures.
void put_cdx_u16(std::string& bytes, size_t at, uint16_t value);
void put_cdx_u32(std::string& bytes, size_t at, uint32_t value);

}  // namespace pelmora77::test
