// A small catalog table with its index, for the tests of storage images, their lookups and their
// commit: SC1.DBF (ID C9, CODE C5, DESCR C20, ISFOLDER N1) and SC1.CDX with the tags ID (ID),
// CODE (CODE, live rows only) and DESCR (UPPER(DESCR)). Index keys are spelled out here from
// the row texts (ASCII descriptions, so upper-casing is plain), not computed by the code under
// test.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"

namespace pelmora77::test::catalog_images {

struct CatalogRow {
  std::string id;     // right-aligned in 9
  std::string code;   // left-aligned in 5
  std::string descr;  // left-aligned in 20
  bool deleted = false;
};

inline std::string padded_left(const std::string& text, size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

inline std::string padded_right(const std::string& text, size_t width) {
  std::string result = text.substr(0, width);
  result.resize(width, ' ');
  return result;
}

inline std::string upper_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

inline std::vector<CatalogRow> three_elements() {
  return {{"1", "00001", "Nails"}, {"2", "00002", "Screws"}, {"3", "00003", "Bolts", true}};
}

// Writes SC1.DBF and SC1.CDX (or a table named otherwise) into the folder.
inline void write_catalog(const std::filesystem::path& folder, const std::vector<CatalogRow>& rows,
                          const std::string& name = "SC1",
                          const std::string& code_filter = ".NOT.DELETED()") {
  DbfSpec spec;
  spec.fields = {{"ID", 'C', 9}, {"CODE", 'C', 5}, {"DESCR", 'C', 20}, {"ISFOLDER", 'N', 1}};
  std::map<std::string, std::vector<database::CdxLeafEntry>> entries;
  uint32_t record = 0;
  for (const CatalogRow& row : rows) {
    ++record;
    const std::string id = padded_left(row.id, 9);
    spec.rows.push_back({row.deleted, {id, row.code, row.descr, "2"}});
    entries["ID"].push_back({cdx_key(id), record});
    if (!row.deleted) entries["CODE"].push_back({cdx_key(padded_right(row.code, 5)), record});
    entries["DESCR"].push_back({cdx_key(upper_ascii(padded_right(row.descr, 20))), record});
  }
  write_dbf(folder / (name + ".DBF"), spec);
  write_cdx_fixture(folder, name + ".CDX",
                    {tag_spec("ID", "ID", 9), tag_spec("CODE", "CODE", 5, code_filter),
                     tag_spec("DESCR", "UPPER(DESCR)", 20)},
                    entries);
  std::filesystem::remove(folder / (name + ".CDX.template.cdx"));
}

}  // namespace pelmora77::test::catalog_images
