// The description of a document that the object runtime receives with a document mutation:
// a kind code and four texts, held as an optional by whoever may not have one.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::object_runtime {

struct DocumentDescriptor {
  int32_t kind_code = 0;  // 2 for a document
  std::u16string caller_text;
  std::u16string second_text;  // left empty by the provider
  std::u16string number;
  std::u16string date;  // "YYYY-MM-DD"
};

}  // namespace pelmora77::object_runtime
