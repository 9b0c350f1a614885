// The binary module IR as both its writer (the module compiler) and its reader (the decoder and
// the cache's header probe) see it: the fixed magic and producer identity, the limits every count
// and length is checked against, and the node and statement kinds with the version each needs.
//
// Layout: little-endian unsigned integers; a string is a u32 byte count and the bytes; a flag is
// one byte 0 or 1. Header: magic (8), version (u32), source SHA-256 (32), source length (u64),
// producer identity, producer detail, module variable names, procedures.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora77::module_ir {

inline constexpr std::string_view kIrMagic{"PLM77IR\x1A", 8};
inline constexpr std::string_view kProducerIdentity = "pelmora77.syntax-ir";

inline constexpr uint32_t kMinVersion = 1;
inline constexpr uint32_t kMaxVersion = 9;
// The version our compiler writes; it writes kMaxVersion only when a remainder node needs it.
inline constexpr uint32_t kWrittenVersion = 8;

inline constexpr uint32_t kMaxImageBytes = 33554432;
inline constexpr uint32_t kMaxStringBytes = 16777216;
inline constexpr uint32_t kMaxModuleVariables = 100000;
inline constexpr uint32_t kMaxProcedures = 100000;
inline constexpr uint32_t kMaxParameters = 10000;
inline constexpr uint32_t kMaxLocals = 100000;
inline constexpr uint32_t kMaxNodes = 1000000;
inline constexpr uint32_t kMaxStatements = 1000000;
inline constexpr uint32_t kMaxChildren = 10000;
inline constexpr uint32_t kMaxDepth = 256;
inline constexpr uint32_t kSpanBytes = 32;

namespace ir_node {
inline constexpr uint8_t number = 0;
inline constexpr uint8_t string = 1;
inline constexpr uint8_t identifier = 2;
inline constexpr uint8_t call = 3;
inline constexpr uint8_t add = 4;
inline constexpr uint8_t subtract = 5;
inline constexpr uint8_t multiply = 6;
inline constexpr uint8_t divide = 7;
inline constexpr uint8_t negate = 8;
inline constexpr uint8_t equal = 9;
inline constexpr uint8_t not_equal = 10;
inline constexpr uint8_t less = 11;
inline constexpr uint8_t less_equal = 12;
inline constexpr uint8_t greater = 13;
inline constexpr uint8_t greater_equal = 14;
inline constexpr uint8_t logical_and = 15;
inline constexpr uint8_t logical_or = 16;
inline constexpr uint8_t logical_not = 17;
inline constexpr uint8_t member_call = 18;
inline constexpr uint8_t member_read = 19;
inline constexpr uint8_t indexed_read = 20;
inline constexpr uint8_t member_write = 21;
inline constexpr uint8_t indexed_write = 22;
inline constexpr uint8_t undefined = 23;
inline constexpr uint8_t conditional = 24;
inline constexpr uint8_t remainder = 25;
inline constexpr uint8_t last = 25;
}  // namespace ir_node

namespace ir_statement {
inline constexpr uint8_t assign = 0;
inline constexpr uint8_t discard = 1;
inline constexpr uint8_t return_value = 2;
inline constexpr uint8_t branch_if_false = 3;
inline constexpr uint8_t jump = 4;
inline constexpr uint8_t enter_try = 5;
inline constexpr uint8_t leave_try = 6;
inline constexpr uint8_t unwind_try_and_jump = 7;
inline constexpr uint8_t last = 7;
}  // namespace ir_statement

// Calls our compiler writes for text the source engine refuses only when it reaches it, so that
// a module compiles whole and the faulty procedure fails when it runs, with the same code:
// - kEndCallName with one string literal ends the procedure's call at once with that text as
//   its code, even inside a try block (a stray "Прервать", unbalanced blocks, "Для Каждого");
// - kForBoundsName with a «Для» loop's start and limit ends the call at once with
//   "for-bound-invalid" unless both are integers or both are dates.
// - kRaiseCallName with one string literal fails the statement with that text as its code, as
//   any runtime error (a try block catches it): text that does not parse.
// - kDateLiteralName with one string literal is a date literal written as in the source
//   ('01.01.2020'), made when the statement runs, as the source engine makes it.
// No source name can begin with "$".
inline constexpr std::string_view kEndCallName = "$end-call";
inline constexpr std::string_view kForBoundsName = "$for-bounds";
inline constexpr std::string_view kRaiseCallName = "$raise";
inline constexpr std::string_view kDateLiteralName = "$date";

// The first version that knows a node kind.
inline uint32_t node_kind_version(uint8_t kind) {
  if (kind == ir_node::remainder) return 9;
  if (kind == ir_node::conditional) return 7;
  if (kind == ir_node::undefined) return 6;
  return 2;
}

}  // namespace pelmora77::module_ir
