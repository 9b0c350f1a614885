// The steps of reading the user list that only its reader uses: the archive's byte strings
// and one user page. Not part of the metadata library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "metadata/compound/users_file.h"

namespace pelmora77::users_file {

// A length-prefixed byte string at position (one byte, or 0xFF and a 16-bit length); advances
// position past it.
std::string read_archive_string(const std::vector<uint8_t>& bytes, size_t& position);

// One user page, given the principal found in "Container.Contents" and the stream name.
UserRecord read_user_page(const std::vector<uint8_t>& bytes, const std::u16string& principal,
                          const std::u16string& page);

}  // namespace pelmora77::users_file
