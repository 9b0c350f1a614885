// Rebuilds a table's CDX file from the table's own rows: every tag of the tag template (names,
// key expressions, key lengths, filters, header bytes) gets the keys of the records its filter
// admits, computed by the one key compiler of the images. The new file is written beside the old
// one and moved over it, so a failure leaves the old index in place.
#pragma once

#include <filesystem>

namespace pelmora77::data {

// tag_template may be the CDX file itself. Throws the key compiler's failures
// ("missing DBF field: <name>", "unsupported CDX filter: <filter>", ...), "CDX key width
// mismatch: <tag>" when a tag's expression does not give keys of its key length, the table
// and index readers' failures, and "cannot replace CDX file" when the move fails.
void rebuild_cdx_from_table(const std::filesystem::path& cdx_path,
                            const std::filesystem::path& tag_template,
                            const std::filesystem::path& dbf_path);

}  // namespace pelmora77::data
