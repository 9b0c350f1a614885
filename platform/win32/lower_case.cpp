// Windows: LCMapStringEx with the invariant locale name, size first, then the text.
#include "platform/lower_case.h"

#include <windows.h>

namespace pelmora77::platform {

std::optional<std::u16string> lower_case_invariant(std::u16string_view text) {
  if (text.empty()) return std::u16string();
  const auto* source = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int size =
      LCMapStringEx(L"", LCMAP_LOWERCASE, source, length, nullptr, 0, nullptr, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::u16string result(static_cast<size_t>(size), u'\0');
  const int written =
      LCMapStringEx(L"", LCMAP_LOWERCASE, source, length, reinterpret_cast<wchar_t*>(result.data()),
                    size, nullptr, nullptr, 0);
  if (written != size) return std::nullopt;
  return result;
}

}  // namespace pelmora77::platform
