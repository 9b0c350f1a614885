// POSIX: towupper_l in the C.UTF-8 locale, which maps by the Unicode tables and not by the
// user's language; surrogate units stay as they are, like LCMapStringEx with the invariant locale.
#include "platform/invariant_upper_case.h"

#include <locale.h>
#include <wctype.h>

namespace pelmora77::platform {

std::optional<std::u16string> upper_case_invariant(std::u16string_view text) {
  static const locale_t invariant =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (unit < 0x80) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    if (invariant == static_cast<locale_t>(nullptr)) continue;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), invariant);
    if (upper <= 0xFFFF && (upper < 0xD800 || upper > 0xDFFF)) unit = static_cast<char16_t>(upper);
  }
  return out;
}

}  // namespace pelmora77::platform
