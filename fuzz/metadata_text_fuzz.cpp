// Fuzzes the metadata brace-list parser and the whole main metadata stream reader with arbitrary
// text: the parser must return a tree or fail with one of its own fixed messages, the stream
// reader must always return a model; never a crash, a hang or an out-of-bounds read. Input bytes
// are widened to UTF-16 units; the top bytes stand for the few non-ASCII units the parser and
// the readers treat specially (byte order mark, wide spaces, Cyrillic letters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "metadata/md/metadata_stream_reader.h"
#include "metadata/md/metadata_text.h"

namespace {

using namespace pelmora77::application;

char16_t widen(uint8_t byte) {
  static const char16_t kSpecial[] = {0xFEFF, 0x00A0, 0x2028, 0x3000, 0x0410, 0x0430,
                                      0x0401, 0x0451, 0xD800, 0xDC00, 0xFFFF, 0x041F,
                                      0x0440, 0x043E, 0x0446, 0x0435};
  return byte >= 0xF0 ? kSpecial[byte - 0xF0] : static_cast<char16_t>(byte);
}

bool own_failure(const std::runtime_error& error) {
  for (const char* message :
       {kMetadataLimitExceeded, kMetadataUnexpectedEnd, kMetadataUnexpectedToken,
        kMetadataUnterminatedString, kMetadataUnterminatedList, kMetadataSignatureMissing,
        kMetadataRootNotList}) {
    if (std::strcmp(error.what(), message) == 0) return true;
  }
  return false;
}

template <typename Step>
void guarded(Step&& step) {
  try {
    step();
  } catch (const std::runtime_error& error) {
    if (!own_failure(error)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) text.push_back(widen(data[i]));
  guarded([&] {
    MetadataTextParser parser(text);
    parser.read_element(0);
  });
  guarded([&] { parse_metadata_root(text); });
  MetadataStreamText source;
  source.name = u"Main MetaData Stream";
  source.text = text;
  parse_main_metadata_stream(source);
  return 0;
}
