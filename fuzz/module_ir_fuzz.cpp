// Fuzzes the module IR decoder and the binding it runs. The expected source digest and length
// are taken from the image's own header, so that inputs get past the source check into the
// procedures; any input must decode and bind or fail with a code, never crash, hang, read outside
// its bytes or grow without bound. A bound module keeps its promises: every procedure that kept
// `lowered` has a bound program that passes the machine's checks, ending in its end record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/lower_hex.h"
#include "language/ir/binding.h"
#include "language/ir/ir_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmora77::module_ir;
  std::string digest(64, '0');
  uint64_t length = 0;
  if (size >= 52) {
    digest = pelmora77::text::to_lower_hex(data + 12, 32);
    for (int i = 7; i >= 0; --i) length = length << 8 | data[44 + i];
  }
  Module module;
  std::string error;
  const bool ok = decode_module(data, size, digest, length, module, error);
  if (ok != (error == "ok") || ok != module.ready) __builtin_trap();
  if (!ok) return 0;
  if (module.binding_layout_version != 19 || !module.linked_shape) __builtin_trap();
  uint32_t records = 0;
  for (Procedure& procedure : module.procedures) {
    if (procedure.bound_program_start != records) __builtin_trap();
    records = procedure.bound_program_end;
    if (!procedure.lowered) {
      if (!procedure.bound_program.empty()) __builtin_trap();
      continue;
    }
    if (procedure.bound_program.empty() ||
        procedure.bound_program.back().statement_class != statement_class::end ||
        !check_bound_program(procedure))
      __builtin_trap();
  }
  return 0;
}
