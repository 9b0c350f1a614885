// Folder links on Linux: symbolic links.
#include "tests/support/links.h"

#include <system_error>

namespace pelmora77::test {

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::create_directory_symlink(target, link, error);
  return !error;
}

}  // namespace pelmora77::test
