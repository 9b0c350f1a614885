// The font of a form control as forms describe it, laid out like the system's LOGFONT so that
// window code copies it field by field. A description that names nothing is the normal-weight
// default font.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77 {

struct FormFontDescription {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;  // normal
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t char_set = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  std::u16string face_name;
};

}  // namespace pelmora77
