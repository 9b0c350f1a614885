// Long text values of catalog and document attributes, kept outside their object's row in the
// base's 1SBLOB table as a chain of 80-byte blocks numbered from 0 and keyed by the attribute's
// field number and the object's 9-byte identity. The writer replaces an object's chain inside
// the 1SBLOB image of the write; the image reaches the file only with the write's commit.
//
// Promises: only the holder's image changes; on failure the image may hold a partly written
// chain and the caller drops the whole write.
#pragma once

#include <memory>
#include <string>

namespace pelmora77::data {

struct FieldChange;
namespace own_document_storage {
struct Image;
}

// The 1SBLOB image of one write, opened on first use from the base folder.
struct BlobImageHolder {
  std::u16string base_directory;
  std::unique_ptr<own_document_storage::Image> image;
};

// Writes the change's value (text, string, scalar, undefined or empty) as the chain of the
// attribute whose field number is the change's attribute name, for the object with the 9 raw
// identity bytes: the object's old blocks of that field are marked deleted and their rows are
// reused first, the table grows only for the blocks beyond them. Throws "BLOB value is not a
// string", "invalid stoul argument", "stoul argument out of range", the block encoder's failures
// ("BLOB object id must contain exactly 9 raw bytes", "BLOB payload exceeds BLOCKNO N4
// capacity"), "invalid 1SBLOB DBF schema ..." for a table of another layout, and the image's.
void write_catalog_blob_field(BlobImageHolder& holder, const std::string& object_identity,
                              const FieldChange& change);

}  // namespace pelmora77::data
