// The recalculation workspace folder and the template writer of new totals tables.
#include "storage/images/accounting_rebuild_workspace.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {
namespace {

constexpr int kAttempts = 32;
constexpr char kFolderPrefix[] = ".pelmora77-accounting-rebuild-";

}  // namespace

AccountingRebuildWorkspace prepare_accounting_rebuild_workspace(
    const std::filesystem::path& parent) {
  return prepare_accounting_rebuild_workspace(
      parent, std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count()));
}

AccountingRebuildWorkspace prepare_accounting_rebuild_workspace(const std::filesystem::path& parent,
                                                                const std::string& clock) {
  AccountingRebuildWorkspace workspace;
  bool created = false;
  for (int attempt = 0; attempt < kAttempts && !created; ++attempt) {
    workspace.folder = parent / (kFolderPrefix + clock + "-" + std::to_string(attempt));
    bool new_folder = false;
    if (!platform::create_folder(workspace.folder.u16string(), &new_folder)) {
      throw std::filesystem::filesystem_error(
          "create_directory", workspace.folder,
          std::error_code(static_cast<int>(platform::last_error()), std::system_category()));
    }
    created = new_folder;
  }
  if (!created) throw std::runtime_error("accounting-recalculation-workspace-unavailable");
  workspace.empty_totals = workspace.folder / "empty-totals.dbf";
  workspace.empty_correspondence = workspace.folder / "empty-correspondence.dbf";
  workspace.totals = workspace.folder / "totals.dbf";
  workspace.correspondence = workspace.folder / "correspondence.dbf";
  workspace.totals_index = workspace.folder / "totals.cdx";
  workspace.correspondence_index = workspace.folder / "correspondence.cdx";
  return workspace;
}

namespace {

// Writes all of bytes at the file pointer.
bool write_all(platform::OsFile& file, const std::vector<uint8_t>& bytes) {
  uint32_t done = 0;
  return file.write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done) &&
         done == bytes.size();
}

platform::FileOpenOptions new_table_options() {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.share = platform::share_read;
  options.disposition = platform::FileDisposition::create_always;
  return options;
}

}  // namespace

RecalculationTemplateWriter read_write_recalculation_template(
    const std::filesystem::path& template_path, const std::filesystem::path& output_path,
    const std::filesystem::path& empty_table_path) {
  RecalculationTemplateWriter writer;
  const bool output_open = writer.output.open(output_path.u16string(), new_table_options());
  const database::Table table = database::read_table(template_path, false);
  writer.header.resize(table.header_length);
  platform::ReadOnlyFile source;
  const bool read = source.open(template_path.u16string()) &&
                    source.read_at(0, writer.header.data(), writer.header.size()) ==
                        std::optional<size_t>(writer.header.size());
  if (!read || !output_open) {
    throw std::runtime_error("accounting-recalculation-template-read-failed");
  }
  for (size_t i = 4; i < 8 && i < writer.header.size(); ++i) writer.header[i] = 0;
  const bool output_written = write_all(writer.output, writer.header);
  platform::OsFile empty;
  std::vector<uint8_t> empty_table = writer.header;
  empty_table.push_back(0x1A);
  const bool empty_written = empty.open(empty_table_path.u16string(), new_table_options()) &&
                             write_all(empty, empty_table);
  empty.close();
  if (!empty_written || !output_written) {
    throw std::runtime_error("accounting-recalculation-template-write-failed");
  }
  return writer;
}

}  // namespace pelmora77::data
