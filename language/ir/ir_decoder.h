// The decoder of the binary module IR: every count and length checked against its limit before
// anything is allocated, every field against its rule, the image tied to the source text it
// claims to come from (SHA-256 and byte length), and the version gates of the node kinds and of
// the fields later versions added. The first broken rule stops the decode with its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "language/ir/module.h"

namespace pelmora77::module_ir {

// Failure codes of the decoder, one per group of rules.
namespace decode_error {
inline constexpr const char* digest_text = "module-ir-expected-digest-invalid";
inline constexpr const char* magic = "module-ir-magic-invalid";
inline constexpr const char* version_missing = "module-ir-version-missing";
inline constexpr const char* version = "module-ir-version-invalid";
inline constexpr const char* count = "module-ir-count-invalid";
inline constexpr const char* source_mismatch = "module-ir-source-mismatch";
inline constexpr const char* producer = "module-ir-producer-invalid";
inline constexpr const char* module_variable = "module-ir-module-variable-invalid";
inline constexpr const char* procedure = "module-ir-procedure-invalid";
inline constexpr const char* body_span = "module-ir-body-span-invalid";
inline constexpr const char* parameter = "module-ir-parameter-invalid";
inline constexpr const char* local = "module-ir-local-invalid";
inline constexpr const char* lowered = "module-ir-lowered-invalid";
inline constexpr const char* node = "module-ir-node-invalid";
inline constexpr const char* depth = "module-ir-node-too-deep";
inline constexpr const char* statement = "module-ir-statement-invalid";
inline constexpr const char* statement_span = "module-ir-statement-span-invalid";
inline constexpr const char* repeated_procedure = "module-ir-procedure-repeated";
inline constexpr const char* trailing = "module-ir-trailing-bytes";
}  // namespace decode_error

// A bounds-checked reader over an image. Every read returns false when the data is too short
// or a limit is broken; the target is then of no use.
class IrReader {
 public:
  IrReader(const uint8_t* data, size_t size, size_t position = 0)
      : data_(data), size_(size), position_(position) {}

  bool read_u8(uint8_t& value);
  bool read_flag(bool& value);  // one byte, 0 or 1
  bool read_u32(uint32_t& value);
  bool read_u64(uint64_t& value);
  bool read_string(std::string& value);  // at most kMaxStringBytes
  bool read_bytes(size_t count, const uint8_t*& bytes);
  // A span whose fields obey the rules (end not before start, within source_length, lines and
  // columns from 1).
  bool read_source_span(SourceSpan& span, uint64_t source_length);

  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_;
};

// Runs binding over a freshly decoded module; true while another pass may find more. The pass
// is run_binding_pass (binding.h) unless replaced; nullptr leaves a decoded module unbound.
using BindingPass = bool (*)(Module& module);
void set_binding_pass(BindingPass pass);

// Decodes the image into module against the SHA-256 (64 lower-case hex digits) and byte length
// of the source text the caller holds. True with error "ok"; else false with the rule's code and
// module not ready.
bool decode_module(const uint8_t* bytes, size_t size, const std::string& expected_digest,
                   uint64_t expected_length, Module& module, std::string& error);

// Checks only the header (steps up to the producer strings) of an image, accepting versions
// 1 to max_version; the status is "ok" or the decoder's code.
bool check_ir_header(const uint8_t* bytes, size_t size, const std::string& expected_digest,
                     uint64_t expected_length, uint32_t max_version, std::string& status);

}  // namespace pelmora77::module_ir
