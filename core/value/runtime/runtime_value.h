// The language's run-time value: the small record the interpreter works with directly (an
// integer, a boolean, a UTF-8 text or an object handle of text and context), optionally
// carrying the applied value it stands for as an immutable shared payload.
//
// Promises to callers: a plain value; copies (constructed or assigned) share the payload unless
// the source asks for a deep copy (`copy_typed_deep`), and a copy never asks for one itself.
// Each accessor answers for its own kind and gives the default elsewhere: `integer()` is 0
// unless the kind is integer, `boolean()` false unless it is boolean, `text()` empty unless it
// is a text or a handle, `context()` empty unless it is a handle. Copies allocate nothing unless
// a deep copy is asked for, and are safe across threads (the shared texts and the payload count
// their holders atomically).
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "core/value/applied/v7_value.h"

namespace pelmora77::module {

// Run-time kinds.
namespace runtime_kind {
inline constexpr int32_t none = 0;     // no scalar form (undefined, empty)
inline constexpr int32_t integer = 1;  // `integer`
inline constexpr int32_t boolean = 2;  // `boolean`
inline constexpr int32_t text = 3;     // `text`
inline constexpr int32_t object = 4;   // handle: `text` and `context`
}  // namespace runtime_kind

namespace detail {

// An immutable UTF-8 text shared by run-time values: one allocation holding the holder count,
// the sizes and the bytes. A handle keeps its text and its context in one block, so a handle
// costs one allocation; a lone text leaves the second part empty. Bytes follow the header:
// the first part, a NUL, the second part, a NUL.
struct SharedText {
  std::atomic<uint32_t> holders;
  uint32_t first_size;
  uint32_t second_size;

  char* first() { return reinterpret_cast<char*>(this + 1); }
  char* second() { return first() + first_size + 1; }
  std::string_view first_view() const {
    return {reinterpret_cast<const char*>(this + 1), first_size};
  }
  std::string_view second_view() const {
    return {reinterpret_cast<const char*>(this + 1) + first_size + 1, second_size};
  }

  // A block of the given sizes with one holder and its terminating NULs written; the caller
  // fills the bytes before sharing it. Throws std::length_error beyond 4 GiB, like a string.
  static SharedText* allocate(size_t first_size, size_t second_size);

  static void retain(SharedText* text) noexcept {
    if (text) text->holders.fetch_add(1, std::memory_order_relaxed);
  }
  static void release(SharedText* text) noexcept {
    if (text && text->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      text->~SharedText();
      ::operator delete(text);
    }
  }
};

}  // namespace detail

// Layout: a tag plus a union, as the interpreter's hot loops want it. The kind decides which
// member of the payload is live (the integer, the boolean, or the text), so a value is a few
// words whatever it holds, an integer or a boolean touches no memory outside the record, and a
// contradictory value (an integer that also has a text) cannot be built. Texts of up to eight
// bytes sit inside the payload itself; longer texts and every handle point to one shared
// immutable block, so copying a value bumps counts instead of copying bytes. The language type
// name is rare and gets its own (usually null) block pointer; the applied value stays a shared
// pointer because the rest of the system hands V7Values around that way.
class RuntimeValue {
 public:
  RuntimeValue() noexcept = default;
  RuntimeValue(const RuntimeValue& other);
  RuntimeValue(RuntimeValue&& other) noexcept
      : kind_(other.kind_),
        flags_(other.flags_),
        inline_size_(other.inline_size_),
        value_kind_(other.value_kind_),
        payload_(other.payload_),
        language_type_(std::exchange(other.language_type_, nullptr)),
        typed_(std::move(other.typed_)) {
    other.forget_text();
  }
  RuntimeValue& operator=(const RuntimeValue& other) {
    if (this != &other) *this = RuntimeValue(other);
    return *this;
  }
  RuntimeValue& operator=(RuntimeValue&& other) noexcept;
  ~RuntimeValue() {
    if (holds_block()) detail::SharedText::release(payload_.block);
    detail::SharedText::release(language_type_);
  }

  static RuntimeValue from_boolean(bool value);
  static RuntimeValue from_integer(int64_t value);
  static RuntimeValue from_text(std::string_view text);
  // A handle of value kind 22; callers building other handles set the value kind afterwards.
  static RuntimeValue from_text_with_context(std::string_view context, std::string_view text);

  // A text (kind 3) or a handle (kind 4) of `value_kind` whose UTF-8 parts, of the given byte
  // sizes, are written in place by `write(char* text, char* context)`: a text converted from
  // UTF-16 is then encoded once, straight into the value. A text has no context.
  template <class Write>
  static RuntimeValue written_text(int32_t value_kind, size_t size, Write&& write);
  template <class Write>
  static RuntimeValue written_handle(int32_t value_kind, size_t text_size, size_t context_size,
                                     Write&& write);

  int32_t kind() const { return kind_; }
  int32_t value_kind() const { return value_kind_; }  // the applied value kind it stands for
  int64_t integer() const { return kind_ == runtime_kind::integer ? payload_.integer : 0; }
  bool boolean() const { return kind_ == runtime_kind::boolean && payload_.boolean; }
  std::string_view text() const;     // UTF-8
  std::string_view context() const;  // UTF-8; second part of a handle
  // Set by the interpreter; shown in debug texts only.
  std::string_view language_type() const {
    return language_type_ ? language_type_->first_view() : std::string_view();
  }
  const value::SharedV7Value& typed() const { return typed_; }  // the applied value, when known
  bool copy_typed_deep() const { return (flags_ & deep_copy_flag) != 0; }

  void set_value_kind(int32_t value_kind) { value_kind_ = value_kind; }
  void set_language_type(std::string_view language_type);
  void set_typed(value::SharedV7Value typed) { typed_ = std::move(typed); }
  void set_copy_typed_deep(bool deep) {
    flags_ = static_cast<uint8_t>(deep ? flags_ | deep_copy_flag : flags_ & ~deep_copy_flag);
  }

 private:
  static constexpr uint8_t deep_copy_flag = 1;
  static constexpr uint8_t inline_text_flag = 2;  // the text's bytes are in `payload_.bytes`
  static constexpr size_t inline_capacity = 8;

  RuntimeValue(int32_t kind, int32_t value_kind) noexcept
      : kind_(static_cast<uint8_t>(kind)), value_kind_(value_kind) {}

  bool has_text() const { return kind_ == runtime_kind::text || kind_ == runtime_kind::object; }
  bool holds_block() const { return has_text() && (flags_ & inline_text_flag) == 0; }
  // A moved-from text or handle keeps its kind with empty texts (its block went elsewhere).
  void forget_text() noexcept {
    if (!has_text()) return;
    flags_ &= ~inline_text_flag;
    inline_size_ = 0;
    payload_.block = nullptr;
  }

  uint8_t kind_ = runtime_kind::none;
  uint8_t flags_ = 0;
  uint8_t inline_size_ = 0;  // byte count of an inline text
  int32_t value_kind_ = value::kind::undefined;
  union Payload {
    int64_t integer;
    bool boolean;
    detail::SharedText* block;  // null for an empty text
    char bytes[inline_capacity];
  };
  Payload payload_{};
  detail::SharedText* language_type_ = nullptr;
  value::SharedV7Value typed_;
};

// An eight-byte header (tag, flags, value kind), an eight-byte payload, the language type's
// pointer and the payload's shared pointer: 28 bytes on a 32-bit target (32 where 64-bit
// integers align to 8, as on Windows), 40 on a 64-bit one.
static_assert(sizeof(void*) != 4 || sizeof(RuntimeValue) <= 32);
static_assert(sizeof(void*) != 8 || sizeof(RuntimeValue) <= 40);

inline RuntimeValue::RuntimeValue(const RuntimeValue& other)
    : kind_(other.kind_),
      flags_(static_cast<uint8_t>(other.flags_ & ~deep_copy_flag)),
      inline_size_(other.inline_size_),
      value_kind_(other.value_kind_),
      payload_(other.payload_),
      language_type_(other.language_type_),
      typed_(other.copy_typed_deep() && other.typed_ ? value::make_shared_v7_value(*other.typed_)
                                                     : other.typed_) {
  // Counted only now: when the deep copy throws, this value never held the blocks.
  if (holds_block()) detail::SharedText::retain(payload_.block);
  detail::SharedText::retain(language_type_);
}

inline std::string_view RuntimeValue::text() const {
  if (!has_text()) return {};
  if (flags_ & inline_text_flag) return {payload_.bytes, inline_size_};
  return payload_.block ? payload_.block->first_view() : std::string_view();
}

inline std::string_view RuntimeValue::context() const {
  if (kind_ != runtime_kind::object || payload_.block == nullptr) return {};
  return payload_.block->second_view();
}

inline RuntimeValue& RuntimeValue::operator=(RuntimeValue&& other) noexcept {
  if (this == &other) return *this;
  if (holds_block()) detail::SharedText::release(payload_.block);
  detail::SharedText::release(language_type_);
  kind_ = other.kind_;
  flags_ = other.flags_;
  inline_size_ = other.inline_size_;
  value_kind_ = other.value_kind_;
  payload_ = other.payload_;
  language_type_ = std::exchange(other.language_type_, nullptr);
  typed_ = std::move(other.typed_);
  other.forget_text();
  return *this;
}

template <class Write>
RuntimeValue RuntimeValue::written_text(int32_t value_kind, size_t size, Write&& write) {
  RuntimeValue result(runtime_kind::text, value_kind);
  if (size <= inline_capacity) {
    result.flags_ |= inline_text_flag;
    result.inline_size_ = static_cast<uint8_t>(size);
    write(result.payload_.bytes, nullptr);
    return result;
  }
  result.payload_.block = detail::SharedText::allocate(size, 0);
  write(result.payload_.block->first(), nullptr);
  return result;
}

template <class Write>
RuntimeValue RuntimeValue::written_handle(int32_t value_kind, size_t text_size, size_t context_size,
                                          Write&& write) {
  RuntimeValue result(runtime_kind::object, value_kind);
  if (text_size == 0 && context_size == 0) return result;
  result.payload_.block = detail::SharedText::allocate(text_size, context_size);
  write(result.payload_.block->first(), result.payload_.block->second());
  return result;
}

// A run-time value of `value_kind` read from `text`: booleans from "1"/"true"/"T" and
// "0"/"false"/"F", numbers that are whole 64-bit integers as integers, anything else as text.
RuntimeValue make_runtime_value_from_text(int32_t value_kind, std::string_view text);

}  // namespace pelmora77::module
