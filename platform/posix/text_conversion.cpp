// Native conversions, written out so that they reject exactly what the Windows converters with
// their strict flags reject.
#include "platform/text_conversion.h"

#include <iconv.h>

#include <cstdint>
#include <string>

namespace pelmora77::platform {

std::string utf16_to_utf8(std::u16string_view text) { return portable_utf16_to_utf8(text); }

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    uint32_t cp = 0;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) {
      cp = lead;
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F;
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07;
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return {};
    }
    if (i + length > size) return {};
    for (size_t k = 1; k < length; ++k) {
      const unsigned char b = bytes[i + k];
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) return {};
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

namespace {

// The iconv name of a Windows code page; 0 and 1 (the ANSI and OEM pages of a Russian system)
// are taken as 1251 and 866.
std::string iconv_code_page_name(uint32_t code_page) {
  switch (code_page) {
    case 0:
      return "CP1251";
    case 1:
      return "CP866";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 65001:
      return "UTF-8";
    default:
      break;
  }
  if (code_page >= 28591 && code_page <= 28605)
    return "ISO-8859-" + std::to_string(code_page - 28590);
  return "CP" + std::to_string(code_page);
}

}  // namespace

bool code_page_to_utf16(std::string_view bytes, uint32_t code_page, std::u16string* out) {
  const std::string name = iconv_code_page_name(code_page);
  iconv_t converter = iconv_open("UTF-16LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  if (bytes.empty()) {
    iconv_close(converter);
    out->clear();
    return true;
  }
  std::string input(bytes);
  std::string output(bytes.size() * 4 + 8, '\0');
  char* in_pointer = input.data();
  size_t in_left = input.size();
  char* out_pointer = output.data();
  size_t out_left = output.size();
  const size_t done = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1) || in_left != 0) return false;
  const size_t produced = output.size() - out_left;
  std::u16string result(produced / 2, u'\0');
  for (size_t i = 0; i < result.size(); ++i)
    result[i] = static_cast<char16_t>(static_cast<unsigned char>(output[2 * i]) |
                                      static_cast<unsigned char>(output[2 * i + 1]) << 8);
  *out = std::move(result);
  return true;
}

}  // namespace pelmora77::platform
