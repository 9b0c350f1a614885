#include "data/dbf/writes/image_commit.h"

#include <chrono>
#include <exception>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/text/fnv_hash.h"
#include "core/text/text.h"
#include "data/dbf/reads/objects/object_system_row.h"
#include "platform/file_system.h"

namespace pelmora77::data {

bool images_changed_since_loaded(const std::vector<own_document_storage::Image*>& images) {
  for (const own_document_storage::Image* image : images) {
    platform::PathInfo info;
    if (!platform::path_info(image->path, &info) || info.size != image->file_size ||
        info.write_time != image->revision) {
      return true;
    }
  }
  return false;
}

uint64_t image_row_revision(own_document_storage::Image& image, uint32_t row) {
  const std::span<const uint8_t> bytes = image.committed_row_bytes(row);
  uint64_t hash = kFnvOffsetBasis64;
  for (size_t field = 0; field < image.schema.fields.size(); ++field) {
    hash = fnv1a64_bytes(bytes.data() + image.field_offsets[field],
                         image.schema.fields[field].length, hash);
    hash = fnv1a64_byte(hash, 0xFF);
  }
  return hash == 0 ? 1 : hash;
}

uint64_t image_journal_row_revision(own_document_storage::Image& journal, uint32_t row) {
  bool has_stamp = false;
  for (const database::Field& field : journal.schema.fields) {
    has_stamp = has_stamp || field.name == "VERSTAMP";
  }
  if (!has_stamp) return 1;
  const std::vector<uint8_t> stamp = journal.field_bytes(row, "VERSTAMP", true);
  const uint64_t revision =
      verstamp_revision(utf8_to_utf16(std::string(stamp.begin(), stamp.end())));
  return revision == 0 ? 1 : revision;
}

void commit_write_images(DbfApplicationDataProvider& provider,
                         const std::vector<own_document_storage::Image*>& images,
                         std::string& phase, StorageCommitRequest request) {
  StorageCommitOutcome outcome = StorageCommitOutcome::untouched;
  request.stage = &phase;
  request.invalidate_cache = [&provider] { provider.reset_caches(); };
  request.outcome = &outcome;
  try {
    commit_storage_images(provider.base_directory(), images, std::move(request));
  } catch (const std::exception& error) {
    // Whatever failed after the transaction took effect changed nothing: the write is stored,
    // and the read-back below confirms it.
    if (outcome != StorageCommitOutcome::committed) {
      // Another writer committed to these tables since they were loaded: its index keys may
      // meet this write's before the transaction's own check does. Only a commit that changed
      // no file can tell that from the tables' stamps: one that changed and restored them
      // stamped them itself, and its failure is its own.
      if (outcome == StorageCommitOutcome::untouched &&
          std::string(error.what()) != kWriteLockContention &&
          images_changed_since_loaded(images)) {
        throw std::runtime_error(kWriteValidationFailed);
      }
      throw;
    }
  }
  provider.count_committed_write();
  provider.forget_presentations_and_write_state();
  provider.reset_caches();
}

ObjectRecord read_after_commit(DbfApplicationDataProvider& provider, const ObjectKey& key) {
  ObjectRecord read = provider.read_object(key);
  for (int attempt = 0; attempt < 1000 && read.code == u"storage-busy"; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    read = provider.read_object(key);
  }
  return read;
}

}  // namespace pelmora77::data
