// The line-level reading of the main metadata text that the configuration writer needs beside the
// model parser: logical lines (a quoted string may run over several physical lines), the quoted
// tokens of a line, the numbered record that follows a marker, and the scan of the accounting
// section into raw token rows.
//
// Everything here only reads the text. An unterminated quoted string at the end of the text is
// the one failure: configuration_materializer::Failure "mms_string_unterminated".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

using MmsRow = std::vector<std::u16string>;

struct AccountingAccountSource {
  MmsRow row;                // 10 tokens
  std::vector<MmsRow> rows;  // analytics, 15 tokens each
};

struct AccountingPlanSource {
  MmsRow row;  // 6 tokens
  std::vector<AccountingAccountSource> accounts;
};

// The accounting part of the metadata text as raw token rows, in text order.
struct AccountingSource {
  std::vector<AccountingPlanSource> plans;
  std::vector<MmsRow> posting_parameters;    // 11 tokens
  std::vector<MmsRow> posting_fixed_fields;  // 11 tokens
  std::vector<MmsRow> subconto_kinds;        // 13 tokens or more
  std::vector<MmsRow> first_form_rows;       // account list forms, 4 tokens
  std::vector<MmsRow> third_form_rows;       // posting list forms, 4 tokens
  std::vector<MmsRow> journal_rows;          // operation list forms, 4 tokens
};

// Reads the next logical line from `position` on; false at the end of the text.
bool read_mms_line(const std::u16string& text, size_t& position, std::u16string& line);

// The quoted strings of a line; a doubled quote inside one is one quote; a string still open at
// the end of the line is dropped.
MmsRow quoted_tokens(const std::u16string& line);

// The tokens of the first line at or after the marker whose first token is all digits; empty
// when the marker is absent or a checksum line comes first.
MmsRow find_mms_record(const std::u16string& text, const std::u16string& marker);

AccountingSource scan_accounting_source(const std::u16string& text);

// The reports and processings the object lists of the text name, each once (by kind and
// identifier), with name, comment, synonym and presentation from their four-token records.
std::vector<application::MetadataObject> scan_md_objects(const std::u16string& text);

}  // namespace pelmora77::configuration_materializer
