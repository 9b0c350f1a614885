// Native: the C library's Unicode case table of the C.UTF-8 locale, unit by unit, which like
// the invariant Windows mapping ignores the user's language settings.
#include "platform/lower_case.h"

#include <locale.h>
#include <wctype.h>

namespace pelmora77::platform {
namespace {

locale_t unicode_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::optional<std::u16string> lower_case_invariant(std::u16string_view text) {
  const locale_t locale = unicode_locale();
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  std::u16string result(text);
  for (char16_t& unit : result) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const wint_t lower = towlower_l(static_cast<wint_t>(unit), locale);
    if (lower <= 0xFFFF && !(lower >= 0xD800 && lower <= 0xDFFF)) {
      unit = static_cast<char16_t>(lower);
    }
  }
  return result;
}

}  // namespace pelmora77::platform
