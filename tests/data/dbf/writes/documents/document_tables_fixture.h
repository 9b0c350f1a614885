// The tables of a document write built in code: a document journal (1SJOURN) with its index
// tags, the identity allocator (1SUIDCTL), and the header and line tables of one document kind
// (DH50, DT50), each with a CDX index beside it, laid out like the demo base's tables. Also used
// by the benchmarks to build large journals.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "storage/cdx/cdx_writer.h"
#include "tests/support/cdx_template_builder.h"
#include "tests/support/dbf_builder.h"

namespace pelmora77::test {

struct JournalFixtureRow {
  std::string identity;          // IDDOC, 9 bytes
  std::string kind = "  1E";     // IDDOCDEF: kind 50
  std::string journal = "  1Y";  // IDJOURNAL: journal 70
  std::string date = "20260105";
  std::string time = "7579C0";
  std::string scope = "        50        ";  // DNPREFIX
  std::string number;                        // DOCNO bytes, padded by the writer
  bool deleted = false;
};

// A column's text taken right-aligned (numbers, counters) in a width.
inline std::string right_aligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
inline std::string left_aligned(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// A key producer per tag: the key of one row of the table.
using FixtureKey = std::function<std::string(const DbfRowSpec&)>;
struct FixtureTag {
  CdxTagSpec spec;
  FixtureKey key;
};

// The table and its index; deleted rows are left out of filtered tags only.
inline void write_indexed_table(const std::filesystem::path& folder, const std::string& name,
                                const DbfSpec& table, const std::vector<FixtureTag>& tags) {
  std::filesystem::remove(folder / (name + ".CDX"));
  write_dbf(folder / (name + ".DBF"), table);
  CdxTemplateSpec layout;
  for (const FixtureTag& tag : tags) layout.tags.push_back(tag.spec);
  const std::filesystem::path template_path = folder / (name + ".template");
  write_cdx_template(template_path, layout);
  database::write_cdx(
      template_path, folder / (name + ".CDX"), [&](const database::CdxTagMetadata& metadata) {
        database::CdxTagEntries entries{metadata.name, {}};
        for (const FixtureTag& tag : tags) {
          if (tag.spec.name != metadata.name) continue;
          entries.entries.reserve(table.rows.size());
          for (size_t row = 0; row < table.rows.size(); ++row) {
            if (!tag.spec.filter_expression.empty() && table.rows[row].deleted) {
              continue;
            }
            const std::string key = tag.key(table.rows[row]);
            entries.entries.push_back(
                {database::CdxKey(key.begin(), key.end()), static_cast<uint32_t>(row + 1)});
          }
        }
        return entries;
      });
  std::filesystem::remove(template_path);
}

// Journal columns: ROW_ID IDJOURNAL IDDOC IDDOCDEF APPCODE DATE TIME DNPREFIX DOCNO CLOSED
// ISMARK ACTCNT VERSTAMP.
inline DbfRowSpec journal_row_spec(const JournalFixtureRow& row, size_t index) {
  return {row.deleted,
          {std::to_string(index + 1), row.journal, row.identity, row.kind, "0", row.date, row.time,
           row.scope, left_aligned(row.number, 10), "0", row.deleted ? "*" : " ", "0", "     1"}};
}

inline std::vector<DbfFieldSpec> journal_fields() {
  return {{"ROW_ID", 'N', 10}, {"IDJOURNAL", 'C', 4}, {"IDDOC", 'C', 9},  {"IDDOCDEF", 'C', 4},
          {"APPCODE", 'N', 3}, {"DATE", 'D', 8},      {"TIME", 'C', 6},   {"DNPREFIX", 'C', 18},
          {"DOCNO", 'C', 10},  {"CLOSED", 'N', 1},    {"ISMARK", 'C', 1}, {"ACTCNT", 'N', 6},
          {"VERSTAMP", 'C', 6}};
}

using JournalRowSource = std::function<JournalFixtureRow(size_t)>;

// The journal of `count` rows made by the source, written row by row so that journals of a
// million rows need no table in memory. With number_tag, the index also orders the rows by
// DNPREFIX+DOCNO.
inline void write_journal_rows(const std::filesystem::path& folder, size_t count,
                               const JournalRowSource& source, bool number_tag) {
  DbfSpec layout;
  layout.fields = journal_fields();
  std::string header = build_dbf(layout);
  header.pop_back();  // the end-of-file byte follows the rows
  const size_t header_length = header.size();
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  {
    std::ofstream out(folder / "1SJOURN.DBF", std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (size_t index = 0; index < count; ++index) {
      layout.rows = {journal_row_spec(source(index), index)};
      const std::string record = build_dbf(layout).substr(header_length);
      out.write(record.data(), static_cast<std::streamsize>(record.size() - 1));
    }
    out.put(0x1A);
  }
  using Key = std::function<std::string(const JournalFixtureRow&)>;
  std::vector<std::pair<CdxTagSpec, Key>> tags = {
      {{"IDDOC", "IDDOC", 9, "", false, false},
       [](const JournalFixtureRow& r) { return r.identity; }},
      {{"DOCTYPE", "IDDOCDEF+DTOS(DATE)+TIME+IDDOC", 27, "", false, false},
       [](const JournalFixtureRow& r) { return r.kind + r.date + r.time + r.identity; }}};
  if (number_tag) {
    tags.push_back(
        {{"DOCNO", "DNPREFIX+DOCNO", 28, "", false, false},
         [](const JournalFixtureRow& r) { return r.scope + left_aligned(r.number, 10); }});
  }
  CdxTemplateSpec index;
  for (const auto& tag : tags) index.tags.push_back(tag.first);
  const std::filesystem::path template_path = folder / "1SJOURN.template";
  write_cdx_template(template_path, index);
  std::filesystem::remove(folder / "1SJOURN.CDX");
  database::write_cdx(
      template_path, folder / "1SJOURN.CDX", [&](const database::CdxTagMetadata& metadata) {
        database::CdxTagEntries entries{metadata.name, {}};
        for (const auto& [spec, key_of] : tags) {
          if (spec.name != metadata.name) continue;
          entries.entries.reserve(count);
          for (size_t row = 0; row < count; ++row) {
            const std::string key = key_of(source(row));
            entries.entries.push_back(
                {database::CdxKey(key.begin(), key.end()), static_cast<uint32_t>(row + 1)});
          }
        }
        return entries;
      });
  std::filesystem::remove(template_path);
}

inline void write_journal_table(const std::filesystem::path& folder,
                                const std::vector<JournalFixtureRow>& rows, bool number_tag) {
  write_journal_rows(
      folder, rows.size(), [&](size_t index) { return rows[index]; }, number_tag);
}

inline void write_allocator_table(const std::filesystem::path& folder,
                                  const std::vector<std::pair<std::string, std::string>>& rows) {
  DbfSpec table;
  table.fields = {{"TYPEID", 'C', 4}, {"MAXID", 'C', 9}};
  for (const auto& [type, max_id] : rows) table.rows.push_back({false, {type, max_id}});
  write_indexed_table(folder, "1SUIDCTL", table,
                      {{{"TYPEID", "TYPEID", 4, "", false, false},
                        [](const DbfRowSpec& r) { return r.values[0]; }}});
}

// DH50 (IDDOC, SP51 C9, SP56 N12.2 total) and DT50 (IDDOC, LINENO N4, SP54 N10.3, SP56 N12.2);
// lines: (identity, line number, quantity, sum).
struct FixtureLine {
  std::string identity;
  std::string line_number;
  std::string quantity;
  std::string sum;
  bool deleted = false;
};

inline void write_document_tables(const std::filesystem::path& folder,
                                  const std::vector<std::string>& headers,
                                  const std::vector<FixtureLine>& lines) {
  DbfSpec header;
  header.fields = {{"IDDOC", 'C', 9}, {"SP51", 'C', 9}, {"SP56", 'N', 12, 2}};
  for (const std::string& identity : headers) {
    header.rows.push_back({false, {identity, "     1   ", "0.00"}});
  }
  write_indexed_table(
      folder, "DH50", header,
      {{{"IDDOC", "IDDOC", 9, "", false, false}, [](const DbfRowSpec& r) { return r.values[0]; }}});
  DbfSpec table;
  table.fields = {
      {"IDDOC", 'C', 9}, {"LINENO", 'N', 4}, {"SP54", 'N', 10, 3}, {"SP56", 'N', 12, 2}};
  for (const FixtureLine& line : lines) {
    table.rows.push_back(
        {line.deleted, {line.identity, line.line_number, line.quantity, line.sum}});
  }
  write_indexed_table(
      folder, "DT50", table,
      {{{"IDDOC", "IDDOC+STR(LINENO,4)", 13, "", false, false},
        [](const DbfRowSpec& r) { return r.values[0] + right_aligned(r.values[1], 4); }}});
}

// The identity of the n-th object with a suffix: 6 base-36 characters right-aligned.
inline std::string fixture_identity(uint64_t number, const std::string& suffix = "   ") {
  std::string digits;
  do {
    const uint64_t digit = number % 36;
    digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10));
    number /= 36;
  } while (number != 0);
  return right_aligned(digits, 6) + suffix;
}

}  // namespace pelmora77::test
