// The call interface between the value layer and the language's runtime contexts: a request,
// its response and the context that answers it. The module context of the language implements
// IRuntimeContext; the value layer only asks it for the presentation of an object handle when
// two run-time values cannot be ordered otherwise. Only the members used so far are here; the
// language run time adds the rest of its request and response fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/runtime_value.h"

namespace pelmora77::module {

// Request kinds.
namespace request_kind {
inline constexpr int32_t create_object = 0;
inline constexpr int32_t global_name = 1;  // read or call of a global name
inline constexpr int32_t object_member = 2;
}  // namespace request_kind

struct RuntimeRequest {
  int32_t kind = request_kind::global_name;
  std::string name;    // UTF-8: the global name or the object type name
  std::string member;  // UTF-8
  std::vector<RuntimeValue> arguments;
};

struct RuntimeResponse {
  bool handled = false;
  bool ok = false;
  std::string code;  // "ok" on success, else an error code
  RuntimeValue value;
  // One entry per call argument; an engaged entry is assigned back to that argument.
  std::vector<std::optional<RuntimeValue>> out_arguments;
};

class IRuntimeContext {
 public:
  virtual ~IRuntimeContext() = default;
  virtual void call(RuntimeResponse& response, const RuntimeRequest& request) = 0;
};

}  // namespace pelmora77::module
