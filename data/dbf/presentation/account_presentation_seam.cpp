// The account decoding of presentations, answering nothing until the resident chart of accounts
// is wired in.
#include "data/dbf/presentation/account_presentation_seam.h"

namespace pelmora77::data {

std::optional<value::V7Value> decode_account_for_presentation(const std::u16string& base_folder,
                                                              const value::V7Value& account,
                                                              const std::string& identity_bytes) {
  (void)base_folder;
  (void)account;
  (void)identity_bytes;
  return std::nullopt;
}

}  // namespace pelmora77::data
