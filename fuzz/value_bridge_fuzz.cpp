// Run-time values reach the bridge from module code and from other processes' texts: any
// kind, value kind and bytes must restore to a consistent applied value or be refused with a
// code, and whatever restores must retain again onto the same scalar form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/value/bridge/value_bridge.h"
#include "core/value/bridge/value_projection.h"
#include "core/value/runtime/runtime_value.h"
#include "core/value/runtime/runtime_value_negate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmora77;
  if (size < 2) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  module::RuntimeValue r;
  switch (data[0] % 5) {
    case module::runtime_kind::integer:
      r = module::RuntimeValue::from_integer(static_cast<int64_t>(size) - 5);
      break;
    case module::runtime_kind::boolean:
      r = module::RuntimeValue::from_boolean(size % 2 == 0);
      break;
    case module::runtime_kind::text:
      r = module::RuntimeValue::from_text(bytes);
      break;
    case module::runtime_kind::object:  // the first half is the context
      r = module::RuntimeValue::from_text_with_context(bytes.substr(0, bytes.size() / 2),
                                                       bytes.substr(bytes.size() / 2));
      break;
    default:
      break;
  }
  r.set_value_kind(data[1] % 30);
  const module::RuntimeValue copy = r;
  if (copy.kind() != r.kind() || copy.text() != r.text() || copy.context() != r.context()) {
    std::abort();
  }
  value::V7Value restored;
  std::string error;
  if (value::restore_v7_value(r, &restored, &error)) {
    if (r.kind() != module::runtime_kind::none) {
      bool matched = false;
      if (!value::verify_v7_projection(restored, value::ProjectionCheck{matched, r, restored.kind},
                                       &error) ||
          !matched) {
        std::abort();
      }
    }
  } else if (error.empty()) {
    std::abort();
  }
  module::RuntimeValue negated;
  value::negate_runtime_value(r, &negated, &error);
  return 0;
}
