#include "storage/transaction/transaction_root.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/file_system.h"
#include "platform/invariant_upper_case.h"
#include "platform/os_file.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"

namespace pelmora77::database {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t fnv_offset_basis = 0xCBF29CE484222325ULL;
constexpr uint64_t fnv_prime = 0x100000001B3ULL;
constexpr uint32_t error_invalid_parameter = 87;

[[noreturn]] void fail_with_path(const char* message, const std::u16string& path) {
  throw std::runtime_error(message + utf8_path_text(path));
}

// A drive letter with a separator, or a network or device root name; anything else is relative
// to the root (on POSIX, a path starting with "/").
fs::path candidate_path(const fs::path& root, const std::u16string& path) {
  const fs::path given = to_fs_path(path);
  return given.is_absolute() ? given : root / given;
}

// The canonical spelling of an existing path and what it names; empty when it cannot be had.
std::optional<std::pair<fs::path, platform::PathKind>> resolve_existing(const fs::path& path) {
  std::u16string canonical;
  platform::PathInfo info;
  if (!platform::canonical_path(from_fs_path(path), &canonical) ||
      !platform::path_info(canonical, &info)) {
    return std::nullopt;
  }
  return std::make_pair(to_fs_path(canonical), info.kind);
}

bool is_reserved(const fs::path& root, const fs::path& path) {
  if (path.filename() == to_fs_path(lock_file_name)) return true;
  return path_within_root(root / to_fs_path(journal_folder_name), path);
}

}  // namespace

std::u16string canonical_transaction_root(const std::u16string& path) {
  const auto existing = resolve_existing(to_fs_path(path));
  if (!existing || existing->second != platform::PathKind::directory)
    fail_with_path("transaction root is not a directory: ", path);
  fs::path resolved = existing->first;
  while (resolved.has_relative_path() && resolved.filename().empty())
    resolved = resolved.parent_path();
  return from_fs_path(resolved);
}

std::u16string lock_file_path(const std::u16string& root) {
  return from_fs_path(to_fs_path(root) / to_fs_path(lock_file_name));
}

uint64_t target_lock_identity(const std::u16string& root, const std::u16string& target) {
  const fs::path relative = to_fs_path(target).lexically_relative(to_fs_path(root));
  const std::u16string text = relative.generic_u16string();
  if (text.empty() || text == u".") {
    platform::set_last_error(error_invalid_parameter);
    throw_system_failure("canonical target lock identity");
  }
  const auto upper = platform::upper_case_invariant(text);
  if (!upper || upper->empty()) throw_system_failure("canonical target lock identity");
  uint64_t hash = fnv_offset_basis;
  for (const char16_t unit : *upper) hash = (hash ^ unit) * fnv_prime;
  return (hash & 0x3FFFFFFFFFFFFFFFULL) + 2;
}

bool path_within_root(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || fs::path(*r) != fs::path(*p)) return false;
  }
  return true;
}

std::u16string resolve_transaction_target(const std::u16string& root, const std::u16string& path) {
  if (path.empty()) throw std::runtime_error("transaction file path is empty");
  const fs::path root_path = to_fs_path(root);
  const auto existing = resolve_existing(candidate_path(root_path, path));
  if (!existing || !path_within_root(root_path, existing->first) ||
      existing->second != platform::PathKind::file) {
    fail_with_path("transaction file is outside root or unavailable: ", path);
  }
  const fs::path& resolved = existing->first;
  if (is_reserved(root_path, resolved))
    fail_with_path("transaction file is reserved for transaction state: ", path);
  return from_fs_path(resolved);
}

std::u16string resolve_new_transaction_target(const std::u16string& root,
                                              const std::u16string& path) {
  if (path.empty()) throw std::runtime_error("transaction file path is empty");
  const fs::path root_path = to_fs_path(root);
  const fs::path candidate = candidate_path(root_path, path);
  const auto existing = resolve_existing(candidate.parent_path());
  if (!existing || !path_within_root(root_path, existing->first) ||
      existing->second != platform::PathKind::directory || candidate.filename().empty()) {
    fail_with_path("transaction new file is outside root or parent is unavailable: ", path);
  }
  const fs::path result = existing->first / candidate.filename();
  if (is_reserved(root_path, result))
    fail_with_path("transaction file is reserved for transaction state: ", path);
  return from_fs_path(result);
}

}  // namespace pelmora77::database
