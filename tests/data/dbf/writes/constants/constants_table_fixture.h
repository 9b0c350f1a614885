// A small constants table for the tests of the constant encoders and writers: 1SCONST.DBF with
// the columns the legacy platform gives it (or a changed layout) and, when asked, 1SCONST.CDX
// with its tag IDD on OBJID+ID+DTOS(DATE)+TIME+DOCID. Keys are spelled out here from the row
// texts, not computed by the code under test.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"

namespace pelmora77::test::constants_table {

inline std::vector<DbfFieldSpec> confirmed_columns() {
  return {{"OBJID", 'C', 9},  {"ID", 'C', 4},    {"DATE", 'D', 8},  {"VALUE", 'C', 23},
          {"DOCID", 'C', 9},  {"TIME", 'C', 6},  {"ACTNO", 'N', 6}, {"LINENO", 'N', 4},
          {"TVALUE", 'C', 3}, {"PARTNO", 'N', 3}};
}

// One stored row; DATE is eight spaces or "YYYYMMDD".
struct ConstantRow {
  std::string objid;
  std::string id;
  std::string date;
  std::string value;
  std::string docid = "     0   ";
  std::string partno = "  0";
  bool deleted = false;
  std::string time;  // the setting document's time position
  std::string actno = "0";
  std::string lineno = "0";
};

inline std::string fitted(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Writes 1SCONST.DBF with the columns and rows, and 1SCONST.CDX when with_index is set (the
// columns must then be the confirmed ones).
inline void write_constants_table(const std::filesystem::path& folder,
                                  const std::vector<ConstantRow>& rows, bool with_index = true,
                                  std::vector<DbfFieldSpec> columns = confirmed_columns()) {
  DbfSpec spec;
  spec.fields = columns;
  std::vector<database::CdxLeafEntry> keys;
  uint32_t record = 0;
  for (const ConstantRow& row : rows) {
    ++record;
    std::map<std::string, std::string> by_name = {
        {"OBJID", row.objid}, {"ID", row.id},        {"DATE", row.date},   {"VALUE", row.value},
        {"DOCID", row.docid}, {"TIME", row.time},    {"ACTNO", row.actno}, {"LINENO", row.lineno},
        {"TVALUE", ""},       {"PARTNO", row.partno}};
    DbfRowSpec out{row.deleted, {}};
    for (const DbfFieldSpec& column : columns) out.values.push_back(by_name[column.name]);
    spec.rows.push_back(out);
    keys.push_back({cdx_key(fitted(row.objid, 9) + fitted(row.id, 4) + fitted(row.date, 8) +
                            fitted(row.time, 6) + fitted(row.docid, 9)),
                    record});
  }
  write_dbf(folder / "1SCONST.DBF", spec);
  if (!with_index) return;
  write_cdx_fixture(folder, "1SCONST.CDX", {tag_spec("IDD", "OBJID+ID+DTOS(DATE)+TIME+DOCID", 36)},
                    {{"IDD", keys}});
  std::filesystem::remove(folder / "1SCONST.CDX.template.cdx");
}

}  // namespace pelmora77::test::constants_table
