// Fuzzes the module IR decoder. The expected source digest and length are taken from the
// image's own header, so that inputs get past the source check into the procedures; any input
// must decode or fail with a code, never crash, hang or read outside its bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/lower_hex.h"
#include "language/ir/ir_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string digest(64, '0');
  uint64_t length = 0;
  if (size >= 52) {
    digest = pelmora77::text::to_lower_hex(data + 12, 32);
    for (int i = 7; i >= 0; --i) length = length << 8 | data[44 + i];
  }
  pelmora77::module_ir::Module module;
  std::string error;
  const bool ok = pelmora77::module_ir::decode_module(data, size, digest, length, module, error);
  if (ok != (error == "ok") || ok != module.ready) __builtin_trap();
  return 0;
}
