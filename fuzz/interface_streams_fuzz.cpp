// Fuzzes the readers of the binary interface streams (Commands, main menu, toolbars), the binary
// interface header and a two-link subordinate chain. The input is split into the three streams by
// its first bytes; every reader must return or fail with one of its own fixed codes, and the
// layout and chain readers must always return a layout: never a crash, a hang or a read past the
// end of a stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/failure.h"
#include "metadata/interfaces/interface_chain.h"
#include "metadata/interfaces/interface_streams.h"

namespace {

using namespace pelmora77::interface_layout;

bool own_code(const pelmora77::Failure& failure) {
  static const char* const kCodes[] = {"truncated archive stream",
                                       "interface_cp1251_invalid",
                                       "unsupported Commands header",
                                       "invalid command count",
                                       "invalid or duplicate command id",
                                       "unsupported Commands tail",
                                       "unsupported menu version",
                                       "invalid menu count",
                                       "invalid submenu item count",
                                       "unsupported menu tail",
                                       "unsupported toolbar version",
                                       "invalid toolbar count",
                                       "invalid total toolbar button count",
                                       "invalid toolbar text count",
                                       "invalid toolbar icon count",
                                       "interface_bitmap_missing",
                                       "unsupported toolbar tail",
                                       "interface_commands_schema",
                                       "interface_child_schema",
                                       "interface_mask_duplicate",
                                       "interface_commands_tail",
                                       "bitmap_header_invalid",
                                       "bitmap_dib_unsupported",
                                       "bitmap_geometry_unsupported",
                                       "bitmap_span_invalid",
                                       "bitmap_atlas_slots_invalid",
                                       "image_truncated"};
  for (const char* code : kCodes) {
    if (failure.code() == code) return true;
  }
  return false;
}

template <typename Step>
void guarded(Step&& step) {
  try {
    step();
  } catch (const pelmora77::Failure& failure) {
    if (!own_code(failure)) std::abort();
  }
}

// Streams are copied into vectors of their exact size, so that the sanitizer sees any read past
// their end.
std::vector<uint8_t> take(const uint8_t*& data, size_t& size, size_t wanted) {
  const size_t count = wanted < size ? wanted : size;
  std::vector<uint8_t> bytes(data, data + count);
  data += count;
  size -= count;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t flags = data[0];
  const size_t commands_size = data[1] | (static_cast<size_t>(data[2]) << 8);
  const size_t menu_size = data[3] | (static_cast<size_t>(data[4]) << 8);
  data += 5;
  size -= 5;

  InterfaceSource source;
  source.name = u"Общий";
  source.binary = true;
  source.commands_stream = take(data, size, commands_size);
  source.menu_stream = take(data, size, menu_size);
  source.panels_stream = take(data, size, size);
  source.has_commands = (flags & 1) == 0;
  source.has_menu = (flags & 2) == 0;
  source.has_panels = (flags & 4) == 0;

  guarded([&] {
    InterfaceLayout layout;
    ArchiveReader reader(source.commands_stream);
    const CommandIdMap ids = read_commands_stream(reader, layout);
    guarded([&] { read_menu_stream(source.menu_stream, layout, ids); });
    guarded([&] { read_panels_stream(source.panels_stream, layout, ids); });
  });
  read_interface_layout(source);

  // The same Commands bytes as the head of a subordinate interface, first alone, then as the
  // second link of a chain whose main interface is the whole input.
  InterfaceSource child;
  child.name = u"Кассир";
  child.binary = true;
  child.subordinate = true;
  child.has_commands = true;
  child.commands_stream = source.commands_stream;
  guarded([&] { read_interface_header(child); });
  guarded([&] { read_interface_header(source); });
  read_interface_chain({source, child});
  return 0;
}
