// The commit of a writer's table images and the read of the object it wrote, shared by the
// catalog element writer and the document writer.
//
// Promises: `commit_write_images` returns when the write is stored and throws when it is not,
// with the base's tables as they were: `kWriteValidationFailed` when another writer changed a
// table since its image was loaded, `kWriteLockContention` when the base's write lock was held
// (the caller may try again), else the failure itself. After a commit the provider's caches and
// presentations are dropped.
#pragma once

#include <string>
#include <vector>

#include "data/dbf/provider/dbf_provider.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

inline constexpr const char* kWriteValidationFailed = "transaction original validation failed";
inline constexpr const char* kWriteLockContention = "LockFileEx failed: 33";

// True when a table file of the write is no longer the file its image was loaded from.
bool images_changed_since_loaded(const std::vector<own_document_storage::Image*>& images);

// The revision a read of the object gives for this committed row of the image (the content
// revision of its stored cells), so that a writer can check the row it changes is still the one
// the caller read: the commit refuses the write if the row changes after the image read it.
uint64_t image_row_revision(own_document_storage::Image& image, uint32_t row);
// The same for a document, whose revision is its journal row's VERSTAMP (1 when the column is
// missing, blank or zero).
uint64_t image_journal_row_revision(own_document_storage::Image& journal, uint32_t row);

// Commits the images in one transaction (`phase` names the step for failure reports).
void commit_write_images(DbfApplicationDataProvider& provider,
                         const std::vector<own_document_storage::Image*>& images,
                         std::string& phase, StorageCommitRequest request = {});

// The object as storage holds it after a commit. A read that meets another writer's commit
// answers "storage-busy"; the commit of this write is done, so the read is tried again for a
// while before the write is reported unconfirmed.
ObjectRecord read_after_commit(DbfApplicationDataProvider& provider, const ObjectKey& key);

}  // namespace pelmora77::data
