// Canonical transaction roots and the paths inside them: two spellings of one base folder give
// one root, every target must be an existing regular file inside the root (or a new file whose
// folder is inside it), and the lock file and the journal folder can never be targets. The lock
// identity of a target is the byte of the lock file that its writers lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pelmora77::database {

std::u16string canonical_transaction_root(const std::u16string& path);
std::u16string lock_file_path(const std::u16string& root);

// Between 2 and 2^62 + 1; the same for every spelling and letter case of the relative path.
uint64_t target_lock_identity(const std::u16string& root, const std::u16string& target);

std::u16string resolve_transaction_target(const std::u16string& root, const std::u16string& path);
std::u16string resolve_new_transaction_target(const std::u16string& root,
                                              const std::u16string& path);
bool path_within_root(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace pelmora77::database
