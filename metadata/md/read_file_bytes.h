// Reads a whole file into memory (source publication, the compiled-module cache).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelmora77::source {

// Throws std::runtime_error "cannot read: <path>" when the file cannot be opened; a read that
// fails part-way gives the bytes read so far.
std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path);

}  // namespace pelmora77::source
