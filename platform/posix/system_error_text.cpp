// Native: there is no Win32 message table here, so the codes that the system's own file and
// process code reports most often carry the usual English texts (with the trailing line break
// that the Windows table has); other codes have no message.
#include "platform/system_error_text.h"

#include <array>
#include <utility>

namespace pelmora77::platform {
namespace {

constexpr std::array<std::pair<uint32_t, const char16_t*>, 10> kMessages{{
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {5, u"Access is denied.\r\n"},
    {6, u"The handle is invalid.\r\n"},
    {8, u"Not enough memory resources are available to process this command.\r\n"},
    {32, u"The process cannot access the file because it is being used by another process.\r\n"},
    {33,
     u"The process cannot access the file because another process has locked a portion of "
     u"the file.\r\n"},
    {80, u"The file exists.\r\n"},
    {87, u"The parameter is incorrect.\r\n"},
    {112, u"There is not enough space on the disk.\r\n"},
}};

}  // namespace

std::u16string system_error_message(uint32_t code) {
  for (const auto& [known, text] : kMessages) {
    if (known == code) return text;
  }
  return {};
}

}  // namespace pelmora77::platform
