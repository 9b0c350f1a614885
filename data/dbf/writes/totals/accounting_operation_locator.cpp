// The process-wide locator of accounting operations and postings by document.
#include "data/dbf/writes/totals/accounting_operation_locator.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/text/path_key.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

struct LocatorEntry {
  AccountingOperationRows rows;
  uint64_t postings_size = 0;
  int64_t postings_revision = 0;
};

struct OperationLocator {
  std::mutex mutex;
  std::unordered_map<std::u16string, LocatorEntry> entries;
};

OperationLocator& locator() {
  static auto* shared = new OperationLocator();
  return *shared;
}

std::u16string entry_key(const Image& operations, std::string_view document_key) {
  std::u16string key = normalized_absolute_path(std::filesystem::path(operations.path));
  key.push_back(u'|');
  for (const char byte : document_key) key.push_back(static_cast<unsigned char>(byte));
  return key;
}

bool carries(Image& image, uint32_t row, uint32_t docid, std::string_view document_key) {
  if (row >= image.row_count) return false;
  const std::span<const uint8_t> bytes = image.row_bytes(row);
  const uint32_t offset = image.field_offsets[docid];
  const uint32_t width = image.schema.fields[docid].length;
  return bytes[0] != '*' && document_key.size() == width &&
         std::memcmp(bytes.data() + offset, document_key.data(), width) == 0;
}

// Rows appended or reused since the entry was made would be missed by checking its rows alone:
// the entry holds only for the postings file it was made from, unchanged by this write.
bool still_valid(const LocatorEntry& entry, Image& operations, Image& postings,
                 std::string_view document_key) {
  if (entry.postings_size != postings.file_size || entry.postings_revision != postings.revision ||
      !postings.overlay.empty()) {
    return false;
  }
  if (!carries(operations, entry.rows.operation_row, operations.field_index("DOCID"),
               document_key)) {
    return false;
  }
  const uint32_t docid = postings.field_index("DOCID");
  for (const uint32_t row : entry.rows.posting_rows) {
    if (!carries(postings, row, docid, document_key)) return false;
  }
  return true;
}

}  // namespace

AccountingOperationRows locate_accounting_operation(Image& operations, Image& postings,
                                                    std::string_view document_key) {
  const std::u16string key = entry_key(operations, document_key);
  std::optional<LocatorEntry> cached;
  {
    std::lock_guard<std::mutex> lock(locator().mutex);
    if (const auto found = locator().entries.find(key); found != locator().entries.end()) {
      cached = found->second;
    }
  }
  if (cached && still_valid(*cached, operations, postings, document_key)) return cached->rows;
  const std::optional<uint32_t> operation = operations.find_first_row("DOCID", document_key);
  if (!operation) throw std::runtime_error("accounting operation is missing");
  LocatorEntry entry;
  entry.rows.operation_row = *operation;
  entry.rows.posting_rows = postings.rows_with_field_value("DOCID", document_key);
  entry.postings_size = postings.file_size;
  entry.postings_revision = postings.revision;
  {
    std::lock_guard<std::mutex> lock(locator().mutex);
    locator().entries[key] = entry;
  }
  return entry.rows;
}

}  // namespace pelmora77::data
