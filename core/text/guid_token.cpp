// Prefixed GUID tokens.
#include "core/text/guid_token.h"

#include "platform/guid.h"

namespace pelmora77 {

std::u16string make_guid_token(std::u16string_view prefix) {
  const std::u16string guid = platform::new_guid_text();
  if (guid.empty()) return {};
  std::u16string token(prefix);
  token += u'-';
  token += guid;
  return token;
}

}  // namespace pelmora77
