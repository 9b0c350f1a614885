// The decoded main metadata text of a configuration file or an external report container, with
// the stream name that every location and diagnostic of its readers carries.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::application {

struct MetadataStreamText {
  std::u16string name;
  std::u16string text;
  uint64_t declared_length = 0;  // 0: the container declared none
  bool truncated = false;
};

}  // namespace pelmora77::application
