// Durable whole-file writes and the one-step replace of a file by another, for files the system
// rewrites whole: a reader of the target sees either the old or the new complete file, and
// once the calls return the new bytes and the move survive a power loss.
#pragma once

#include <cstddef>
#include <filesystem>

namespace pelmora77::platform {

// Creates or truncates the file (shared with other readers and writers), writes the bytes and
// flushes them to the disk; false on any failure (a partial file may remain for the caller to
// remove).
bool write_file_through(const std::filesystem::path& path, const void* data, size_t size);

// Moves source over target, replacing it, with the move itself flushed to the disk.
bool replace_file_atomically(const std::filesystem::path& source,
                             const std::filesystem::path& target);

}  // namespace pelmora77::platform
