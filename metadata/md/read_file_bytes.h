// Reads a whole file into memory (source publication, the compiled-module cache).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelmora77::source {

// Throws std::runtime_error "cannot read: <path>" when the file cannot be opened or a read
// fails part-way: callers take the bytes as the whole file, so a part of it is never returned.
std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path);

}  // namespace pelmora77::source
