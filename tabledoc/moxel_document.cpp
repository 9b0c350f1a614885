// Status records, the palette, the extension summary and the text helpers of the document model.
// The Windows-1251 conversion is core's strict codec, so every reader and writer of the program
// agrees on one table.
#include "tabledoc/moxel_document.h"

#include "core/text/cp1251.h"

namespace pelmora77::moxel {

MoxelCellExtension decode_cell_extension(const std::vector<uint8_t>& bytes) {
  MoxelCellExtension extension;
  if (bytes.size() < 20) return extension;
  const size_t payload = bytes[19];
  if (bytes.size() < 20 + payload) return extension;
  extension.valid = 1;
  extension.total_length = static_cast<uint32_t>(bytes.size());
  extension.byte4 = bytes[4];
  extension.byte5 = bytes[5];
  extension.byte9 = bytes[9];
  extension.value13 = static_cast<uint16_t>(bytes[13] | (bytes[14] << 8));
  extension.payload.assign(bytes.begin() + 20,
                           bytes.begin() + 20 + static_cast<ptrdiff_t>(payload));
  return extension;
}

MoxelStatus make_ok() { return {}; }

MoxelStatus make_error(std::string code) {
  if (code.empty()) code = "moxel-failed";
  return {false, std::move(code)};
}

const std::array<MoxelColour, kPaletteSize>& moxel_palette() {
  static const std::array<MoxelColour, kPaletteSize> palette{{
      {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 255, 0},     {0, 0, 255},
      {255, 255, 0},   {255, 0, 255},   {0, 255, 255},   {128, 0, 0},     {0, 128, 0},
      {128, 128, 0},   {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {128, 128, 128},
      {192, 192, 192}, {128, 128, 255}, {128, 32, 96},   {255, 255, 192}, {160, 224, 224},
      {96, 0, 128},    {255, 128, 128}, {0, 128, 192},   {192, 192, 255}, {0, 207, 255},
      {105, 255, 255}, {224, 255, 224}, {221, 156, 179}, {179, 143, 238}, {42, 111, 249},
      {63, 184, 205},  {72, 132, 54},   {149, 140, 65},  {142, 94, 66},   {160, 98, 122},
      {98, 79, 172},   {29, 47, 190},   {40, 102, 118},  {0, 69, 0},      {69, 62, 1},
      {106, 40, 19},   {133, 57, 106},  {74, 50, 133},   {192, 220, 192}, {166, 202, 240},
      {128, 0, 0},     {0, 128, 0},     {0, 0, 128},     {128, 128, 0},   {128, 0, 128},
      {0, 128, 128},   {128, 128, 128}, {255, 251, 240}, {160, 160, 164}, {49, 57, 0},
      {217, 133, 62},
  }};
  return palette;
}

MoxelColour palette_colour(uint32_t index) {
  if (index >= kPaletteSize) return {};
  return moxel_palette()[index];
}

bool decode_text_bytes(std::string_view bytes, std::u16string& text) {
  auto decoded = text::decode_cp1251_strict(bytes);
  if (!decoded) return false;
  text = std::move(*decoded);
  return true;
}

bool encode_text_bytes(std::u16string_view text, std::string& bytes) {
  auto encoded = text::encode_cp1251_strict(text);
  if (!encoded) return false;
  bytes = std::move(*encoded);
  return true;
}

std::u16string fold_name_case(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& unit : folded) {
    if ((unit >= u'A' && unit <= u'Z') || (unit >= 0x410 && unit <= 0x42F)) {
      unit = static_cast<char16_t>(unit + 32);
    } else if (unit >= 0x400 && unit <= 0x40F) {
      unit = static_cast<char16_t>(unit + 0x50);
    } else if (unit == 0x490) {
      unit = 0x491;
    }
  }
  return folded;
}

}  // namespace pelmora77::moxel
