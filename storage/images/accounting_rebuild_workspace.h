// The private workspace of an accounting totals recalculation: a folder beside the base, unique
// by the monotonic clock and an attempt number, with the names of the six tables and indexes
// the recalculation writes there; and the template writer that starts a new totals table (and a
// complete empty one) from the header of an existing table. Filling, installing and removing
// them is the recalculation's own work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os_file.h"

namespace pelmora77::data {

struct AccountingRebuildWorkspace {
  std::filesystem::path folder;
  std::filesystem::path empty_totals;
  std::filesystem::path empty_correspondence;
  std::filesystem::path totals;
  std::filesystem::path correspondence;
  std::filesystem::path totals_index;
  std::filesystem::path correspondence_index;
};

// Creates parent/".pelmora77-accounting-rebuild-<clock>-<attempt>" for the first attempt 0..31
// whose folder did not exist. Throws "accounting-recalculation-workspace-unavailable" when all
// 32 exist, and a std::filesystem::filesystem_error of "create_directory" for any other failure.
AccountingRebuildWorkspace prepare_accounting_rebuild_workspace(
    const std::filesystem::path& parent);
// The same with the clock's text given, for callers that must know the folder names.
AccountingRebuildWorkspace prepare_accounting_rebuild_workspace(const std::filesystem::path& parent,
                                                                const std::string& clock_text);

struct RecalculationTemplateWriter {
  std::vector<uint8_t> header;  // the template's header with a record count of 0
  platform::OsFile output;      // the new table, open for writing, positioned after the header
  uint32_t counter = 0;
};

// Opens the output (truncated) and writes the template's header there with a record count of 0,
// and writes the empty table: that header and the end-of-file byte. Throws the table reader's
// failure for a bad template, "accounting-recalculation-template-read-failed" and
// "accounting-recalculation-template-write-failed".
RecalculationTemplateWriter read_write_recalculation_template(
    const std::filesystem::path& template_path, const std::filesystem::path& output_path,
    const std::filesystem::path& empty_table_path);

}  // namespace pelmora77::data
