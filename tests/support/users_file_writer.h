// Test-only writer of a base's user list (usrdef\users.usr): a compound file with a
// "Container.Contents" list naming each user and one "Page.N" stream per user. Texts are given
// as Windows-1251 bytes; the password field as stored (a digest or the no-password marker).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/compound_file_writer.h"

namespace pelmora77::test {

struct UserFixture {
  std::string name;  // the principal named in "Container.Contents"
  std::string full_name;
  std::string optional_text;
  std::string interface_name;
  std::string rights_name;
  std::string password_field;
  bool short_form = false;  // no full name stored: it is the principal
};

std::vector<uint8_t> user_page_bytes(const UserFixture& user);

// Pages are "Page.1", "Page.2", ... in the order given.
CompoundFileWriter users_file_writer(const std::vector<UserFixture>& users);

}  // namespace pelmora77::test
