// Rights written as eight characters in flag order (read, create, write, mark, unmark, delete,
// post, unpost), '1' for granted, so that a table of cases shows each answer on one line.
#pragma once

#include <cstdint>

#include "metadata/rights/rights_profile.h"

namespace pelmora77::test {

inline application::ObjectRights rights_flags(const char* pattern) {
  uint8_t raw[8];
  for (int i = 0; i < 8; ++i) raw[i] = pattern[i] == '1' ? 1 : 0;
  return application::object_rights_from_flags(raw);
}

}  // namespace pelmora77::test
