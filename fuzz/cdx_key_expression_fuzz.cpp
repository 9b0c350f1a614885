// CDX key expressions come from the tag headers of index files on disk. Compiling any text
// against a table layout must either fail cleanly or give a layout whose keys, built over any
// record bytes, are exactly as long as the layout says. The input is the expression, a newline
// and the record bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/images/cdx_key_layout.h"

namespace {

using namespace pelmora77;

void require(bool condition) {
  if (!condition) std::abort();
}

const database::Table& layout() {
  static const database::Table table = [] {
    database::Table t;
    t.fields = {
        {"CODE", 'C', 5}, {"DATE", 'D', 8}, {"NUM", 'N', 10, 2}, {"NAME", 'C', 20}, {"F", 'L', 1}};
    t.record_length = 1 + 5 + 8 + 10 + 20 + 1;
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view expression = input.substr(0, newline);
  const std::string_view record =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  data::CdxKeyLayout compiled;
  try {
    compiled = data::compile_cdx_key_layout(layout(), expression);
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(record.data()),
                                       record.size());
  std::string key;
  try {
    data::build_cdx_key(compiled, bytes, key);
  } catch (const std::runtime_error&) {
    return 0;
  }
  require(key.size() == compiled.total_width);
  return 0;
}
