// Header check of IR images against the module text they claim to come from; installed into
// the metadata library's hook by the program at start.
#include "language/ir/ir_header_check.h"

#include <array>
#include <string>

#include "core/text/lower_hex.h"
#include "language/ir/ir_decoder.h"
#include "language/ir/ir_format.h"
#include "platform/sha256.h"

namespace pelmora77::module_ir {

bool ir_header_matches_text(const std::vector<uint8_t>& image, std::string_view utf8) {
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), digest) !=
      platform::Sha256Status::ok)
    return false;
  std::string status;
  return check_ir_header(image.data(), image.size(),
                         text::to_lower_hex(digest.data(), digest.size()), utf8.size(), kMaxVersion,
                         status);
}

}  // namespace pelmora77::module_ir
