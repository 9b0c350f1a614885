// The crash fixture's files written in their old state, and what a base holds afterwards:
// entirely the old state, entirely the new one, or a mix (the one outcome no failure may leave).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/storage/transaction/helper/crash_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::test::crash_fixture {

inline void write_old_state(const std::filesystem::path& root) {
  write_file(root / "image.dbf", text(old_image()));
  write_file(root / "indexed.cdx", text(old_indexed()));
  write_file(root / "prepared.dbf", text(old_prepared_target()));
  write_file(root / "prepared.tmp", text(new_prepared_target()));
  write_file(root / "deleted.dbf", text(old_deleted()));
}

inline std::optional<std::string> content(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return read_file(path);
}

enum class Outcome { old_state, new_state, mixed };

inline Outcome classify(const std::filesystem::path& root) {
  const bool old_state = content(root / "image.dbf") == text(old_image()) &&
                         content(root / "indexed.cdx") == text(old_indexed()) &&
                         content(root / "prepared.dbf") == text(old_prepared_target()) &&
                         !content(root / "created.dbf") &&
                         content(root / "deleted.dbf") == text(old_deleted());
  if (old_state) return Outcome::old_state;
  const bool new_state = content(root / "image.dbf") == text(new_image()) &&
                         content(root / "indexed.cdx") == text(new_indexed()) &&
                         content(root / "prepared.dbf") == text(new_prepared_target()) &&
                         content(root / "created.dbf") == text(new_created()) &&
                         !content(root / "deleted.dbf");
  return new_state ? Outcome::new_state : Outcome::mixed;
}

}  // namespace pelmora77::test::crash_fixture
