// The language's run-time value: the small record the interpreter works with directly (an
// integer, a boolean, a UTF-8 text or an object handle of text and context), optionally
// carrying the applied value it stands for as an immutable shared payload.
//
// Promises to callers: a plain value; copies (constructed or assigned) share the payload unless
// the source asks for a deep copy (`copy_typed_deep`), and a copy never asks for one itself.
#pragma once

#include <cstdint>
#include <string>

#include "core/value/v7_value.h"

namespace pelmora77::module {

// Run-time kinds.
namespace runtime_kind {
inline constexpr int32_t none = 0;     // no scalar form (undefined, empty)
inline constexpr int32_t integer = 1;  // `integer`
inline constexpr int32_t boolean = 2;  // `boolean`
inline constexpr int32_t text = 3;     // `text`
inline constexpr int32_t object = 4;   // handle: `text` and `context`
}  // namespace runtime_kind

struct RuntimeValue {
  int32_t kind = runtime_kind::none;
  int32_t value_kind = value::kind::undefined;  // the applied value kind it stands for
  int64_t integer = 0;
  bool boolean = false;
  std::string text;            // UTF-8
  std::string context;         // UTF-8; second part of a handle
  std::string language_type;   // set by the interpreter; shown in debug texts only
  value::SharedV7Value typed;  // the applied value, when known
  bool copy_typed_deep = false;

  RuntimeValue() = default;
  RuntimeValue(const RuntimeValue& other);
  RuntimeValue(RuntimeValue&&) noexcept = default;
  RuntimeValue& operator=(const RuntimeValue& other);
  RuntimeValue& operator=(RuntimeValue&&) noexcept = default;
  ~RuntimeValue() = default;

  static RuntimeValue from_boolean(bool value);
  static RuntimeValue from_integer(int64_t value);
  static RuntimeValue from_text(std::string&& text);
  // A handle of value kind 22; callers building other handles overwrite `value_kind`.
  static RuntimeValue from_text_with_context(std::string context, std::string text);
};

// A run-time value of `value_kind` read from `text`: booleans from "1"/"true"/"T" and
// "0"/"false"/"F", numbers that are whole 64-bit integers as integers, anything else as text.
RuntimeValue make_runtime_value_from_text(int32_t value_kind, std::string&& text);

}  // namespace pelmora77::module
