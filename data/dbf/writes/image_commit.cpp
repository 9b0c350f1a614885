#include "data/dbf/writes/image_commit.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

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

void commit_write_images(DbfApplicationDataProvider& provider,
                         const std::vector<own_document_storage::Image*>& images,
                         std::string& phase, StorageCommitRequest request) {
  request.stage = &phase;
  request.invalidate_cache = [&provider] { provider.reset_caches(); };
  try {
    commit_storage_images(provider.base_directory(), images, std::move(request));
  } catch (const std::exception& error) {
    // Another writer committed to these tables since they were loaded: its index keys may meet
    // this write's before the transaction's own check does. Either way nothing was written.
    if (std::string(error.what()) != kWriteLockContention && images_changed_since_loaded(images)) {
      throw std::runtime_error(kWriteValidationFailed);
    }
    throw;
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
