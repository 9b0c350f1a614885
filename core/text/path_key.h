// Comparison keys of file identities: two spellings of one path ("C:/Data/Base/" and
// "c:\data\base") give the same key. A key is for comparing, not a path to open.
#pragma once

#include <filesystem>
#include <string>

namespace pelmora77 {

// The path made absolute and lexically normalised, "/" turned into "\", trailing "\" removed and
// ASCII capitals lower-cased (other letters stay). Throws std::filesystem::filesystem_error when
// the path cannot be made absolute.
std::u16string normalized_absolute_path(const std::filesystem::path& path);

// The path made absolute when the system can (kept as given otherwise) and lexically normalised,
// with its case and separators: the key of the per-process caches of open tables and indexes.
// Never throws for a path the system cannot resolve.
std::u16string absolute_lexical_path(const std::u16string& path);

}  // namespace pelmora77
