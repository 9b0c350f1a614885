// Test fixture writer: a DBF table of given fields and rows, laid out as the legacy platform
// writes them (32-byte header, 32-byte field descriptors, terminator, fixed-width records, end
// mark). Values are given as the exact field bytes (Windows-1251), padded by the builder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::test {

struct DbfFieldSpec {
  std::string name;  // at most 11 bytes
  char type = 'C';
  uint16_t length = 0;
  uint8_t decimals = 0;
};

struct DbfRowSpec {
  bool deleted = false;
  std::vector<std::string> values;  // bytes of each field; C padded right, others left
};

struct DbfSpec {
  std::vector<DbfFieldSpec> fields;
  std::vector<DbfRowSpec> rows;
  uint8_t version = 0x03;
  uint8_t code_page_mark = 0xC9;  // Windows-1251
};

// The file's bytes.
std::string build_dbf(const DbfSpec& spec);
void write_dbf(const std::filesystem::path& path, const DbfSpec& spec);

}  // namespace pelmora77::test
