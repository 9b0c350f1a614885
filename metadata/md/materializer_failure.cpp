#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {

void throw_failure(const char16_t* code, std::u16string message) {
  throw Failure(code, std::move(message));
}

}  // namespace pelmora77::configuration_materializer
