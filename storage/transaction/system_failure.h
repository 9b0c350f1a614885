// How the file-transaction code reports a failed system call ("operation failed: <code>") and
// how it turns paths into texts for messages and manifests.
#pragma once

#include <filesystem>
#include <string>

#include "core/failure.h"

namespace pelmora77::database {

// The operation word, " failed: " and the calling thread's last system error in decimal.
std::string format_system_failure(const std::string& operation);

// The failure record of a failed system call: code kSystemCallFailed, what() and detail the text
// of format_system_failure, system_error() the calling thread's last system error. It is a
// std::runtime_error like every other storage failure. Make it first thing, before any other
// call can change the error code.
Failure system_failure(const std::string& operation);

// Throws system_failure(operation).
[[noreturn]] void throw_system_failure(const std::string& operation);

// The UTF-8 encoding of a wide path (empty for a path that is not valid UTF-16).
std::string utf8_path_text(const std::u16string& path);

// Wide paths and std::filesystem paths, both ways.
std::filesystem::path to_fs_path(const std::u16string& path);
std::u16string from_fs_path(const std::filesystem::path& path);

}  // namespace pelmora77::database
