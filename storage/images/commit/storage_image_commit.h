// The single point where the provider's writes reach the base's files: every changed storage
// image becomes a page delta of its DBF file and one of its CDX file (with exactly the key
// changes of every tag), and these deltas, the caller's whole service files and the caller's
// own staging are committed as one file transaction: every file changes, or none does. Index
// caches of the changed CDX files are dropped afterwards. A write with nothing to commit opens
// no transaction. Every failure is thrown; the images are never changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/delta_journal.h"

namespace pelmora77::database {
class FileTransaction;
}

namespace pelmora77::data {

enum class ServiceFileMode : int32_t {
  write = 0,   // the content over the file, created with its folder when absent
  remove = 1,  // deleted when present
};

struct ServiceFileChange {
  std::u16string path;  // absolute
  std::vector<uint8_t> content;
  ServiceFileMode mode = ServiceFileMode::write;
};

// The page delta of one file, ready for the transaction.
struct PreparedFileDelta {
  std::u16string path;
  database::DeltaJournal delta;
};

// What became of the base's files when a commit returned or threw, so that a caller can tell a
// stored write from one that was not.
enum class StorageCommitOutcome : int32_t {
  untouched = 0,  // no file was changed
  restored = 1,   // files were changed, then put back as they were before the commit threw
  committed = 2,  // every file holds the new state; anything thrown afterwards changed nothing
};

// What the commit needs beside the images, in the order the writes hand it over.
struct StorageCommitRequest {
  // Receives "index:<table file>" while a table's index changes are prepared, then "commit".
  std::string* stage = nullptr;
  // 0: the journal stays until the next opening of the base; 1: retired at once.
  uint32_t transaction_mode = 0;
  std::vector<std::u16string> extra_targets;                 // files the callback writes
  std::function<void(database::FileTransaction&)> callback;  // run as the commit's check
  std::vector<ServiceFileChange> service_files;
  // Reset once the deltas are prepared, before the transaction begins.
  std::shared_ptr<void>* holder = nullptr;
  // The caller's read cache, invalidated just before the commit.
  std::function<void()> invalidate_cache;
  // Receives the outcome, also when the commit throws.
  StorageCommitOutcome* outcome = nullptr;
};

// The DBF delta of an image's changed rows: the header's record count and date of last update,
// the changed rows and the end-of-file byte after the last row. A changed row's original is the
// row as the image first read it, so the transaction refuses the commit when another writer
// changed that row since: the write was made from the bytes it replaces.
PreparedFileDelta prepare_dbf_delta(own_document_storage::Image& image,
                                    const std::vector<own_document_storage::ChangedRow>& rows);

// Throws "storage index is missing", "service file path is empty", "service file directory is
// unavailable", "service file availability check failed" and the failures of the key
// expressions, the index patcher and the file transaction.
void commit_storage_images(const std::u16string& root,
                           const std::vector<own_document_storage::Image*>& images,
                           StorageCommitRequest request = {});

}  // namespace pelmora77::data
