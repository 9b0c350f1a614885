// The provider's own writers of catalog elements, used when no native backend takes a catalog
// write: create, save, physical delete, and the delete mark of catalog elements and documents.
// Each loads the tables it needs as storage images, changes rows (the element's row, its
// identity allocator row, its 1SCONST attribute rows and 1SBLOB texts), commits every touched
// table in one file transaction whose check of the bytes captured at load time is the revision
// re-check, drops the provider's caches and reads the object back.
//
// Promises: never throw; every outcome is the MutationResult. A refusal or failure leaves the
// base's files as they were (the images are dropped); `committed` is set only when the commit
// succeeded but the read-back did not confirm it. A concurrent commit of another process to the
// same table turns into "revision-conflict", which a caller may retry.
#pragma once

#include <cstdint>
#include <string>

#include "data/dbf/provider/provider_records.h"
#include "data/object_runtime/object_mutation_context.h"

namespace pelmora77::application {
struct MetadataObject;
}

namespace pelmora77::data {

class DbfApplicationDataProvider;
namespace own_document_storage {
struct Image;
}

// Kind 1: a new element (or group, when standard field 5 says so) with a new identity, the next
// code of its code series, VERSTAMP 1 and the request's field values.
void create_catalog_element(DbfApplicationDataProvider& provider, MutationResult& result,
                            const ObjectMutationRequest& request,
                            const object_runtime::ObjectMutationContext& context);

// Kind 0: the element's changed fields, a code kept unique in its series, VERSTAMP advanced.
// Nothing is committed when the row does not change.
void save_catalog_element(DbfApplicationDataProvider& provider, MutationResult& result,
                          const ObjectMutationRequest& request,
                          const object_runtime::ObjectMutationContext& context);

// Kind 4: the element's row flagged deleted. Refused with "catalog-delete-referenced" while
// anything in the base still refers to the element (children, subordinate elements, reference
// columns of catalogs, documents and journals, 1SCONST values).
void delete_catalog_element_physically(DbfApplicationDataProvider& provider, MutationResult& result,
                                       const ObjectKey& key, uint64_t expected_revision,
                                       const object_runtime::ObjectMutationContext& context);

// Kinds 2 (set) and 3 (clear): ISMARK of a catalog element's row or of a document's journal row,
// VERSTAMP advanced; written even when the mark already has the requested state.
void set_own_delete_mark(DbfApplicationDataProvider& provider, MutationResult& result,
                         const ObjectKey& key, uint64_t expected_revision, int32_t kind,
                         const object_runtime::ObjectMutationContext& context);

// The CODE text of a new element: the largest decimal code of its series (the live rows of the
// same owner in a subordinate catalog, of the same parent when codes run within groups) plus 1,
// or, when that no longer fits the column, the lowest unused number; zero-padded when the series
// is, else right-aligned. Throws "catalog numeric code space is exhausted" and "catalog
// parent-scoped code series requires PARENTID".
std::string next_catalog_code(own_document_storage::Image& catalog,
                              const application::MetadataObject& meta, const std::string& owner,
                              const std::string& parent);

}  // namespace pelmora77::data
