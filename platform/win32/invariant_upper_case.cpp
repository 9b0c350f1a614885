// Windows: LCMapStringEx with the invariant locale (the empty locale name) and LCMAP_UPPERCASE.
#include "platform/invariant_upper_case.h"

#include <windows.h>

namespace pelmora77::platform {

std::optional<std::u16string> upper_case_invariant(std::u16string_view text) {
  if (text.empty()) return std::u16string();
  std::u16string out(text.size(), u'\0');
  const int written =
      LCMapStringEx(L"", LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(text.data()),
                    static_cast<int>(text.size()), reinterpret_cast<wchar_t*>(out.data()),
                    static_cast<int>(out.size()), nullptr, nullptr, 0);
  if (written <= 0) return std::nullopt;
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace pelmora77::platform
