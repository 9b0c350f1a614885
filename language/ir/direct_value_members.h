// The members a posting-bound run may send to the runtime context without a prepared entry:
// reads and calls of value lists, periodic values, accounts, enumerations, catalogs, documents,
// metadata and constants, and the posting binding kinds that prepare a member write. Under a
// strict epoch every other member access of an object the context does not hold is refused.
//
// Promises: pure functions of their arguments; comparisons are exact UTF-8 bytes; the fixed name
// sets are built once per process.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77::module_ir {

struct MemberAccess {
  std::string_view receiver_name;  // the receiver as written ("Константа", "Метаданные", ...)
  bool write = false;  // a member write
  uint32_t argument_count = 0;
};

// The constant and metadata roots: "Константа" with a "constant" receiver (also for writes), or
// "Метаданные" with a "metadata" receiver for reads and calls.
bool is_constant_or_metadata_receiver(const MemberAccess& access,
                                      const module::RuntimeValue& receiver);

bool is_direct_value_member(const MemberAccess& access, const module::RuntimeValue& receiver,
                            std::string_view member);

// Posting binding kinds 4, 12 and 13 prepare member and index writes.
bool is_prepared_posting_binding_kind(uint32_t kind);

}  // namespace pelmora77::module_ir
