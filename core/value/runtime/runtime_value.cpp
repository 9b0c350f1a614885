// Constructors of the run-time value and its shared text blocks.
#include "core/value/runtime/runtime_value.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/value/numbers/integer_text.h"

namespace pelmora77::module {

namespace detail {

SharedText* SharedText::allocate(size_t first_size, size_t second_size) {
  constexpr size_t most = std::numeric_limits<uint32_t>::max();
  if (first_size > most || second_size > most ||
      first_size + second_size > std::numeric_limits<size_t>::max() - sizeof(SharedText) - 2) {
    throw std::length_error("run-time text too long");
  }
  void* memory = ::operator new(sizeof(SharedText) + first_size + second_size + 2);
  auto* text = new (memory)
      SharedText{{1}, static_cast<uint32_t>(first_size), static_cast<uint32_t>(second_size)};
  text->first()[first_size] = '\0';
  text->second()[second_size] = '\0';
  return text;
}

}  // namespace detail

namespace {

void copy_bytes(char* target, std::string_view text) {
  if (!text.empty()) std::memcpy(target, text.data(), text.size());
}

}  // namespace

RuntimeValue RuntimeValue::from_boolean(bool value) {
  RuntimeValue result(runtime_kind::boolean, value::kind::boolean);
  result.payload_.boolean = value;
  return result;
}

RuntimeValue RuntimeValue::from_integer(int64_t value) {
  RuntimeValue result(runtime_kind::integer, value::kind::number);
  result.payload_.integer = value;
  return result;
}

RuntimeValue RuntimeValue::from_text(std::string_view text) {
  return written_text(value::kind::scalar, text.size(),
                      [text](char* target, char*) { copy_bytes(target, text); });
}

RuntimeValue RuntimeValue::from_text_with_context(std::string_view context, std::string_view text) {
  return written_handle(value::kind::composite_reference, text.size(), context.size(),
                        [text, context](char* text_target, char* context_target) {
                          copy_bytes(text_target, text);
                          copy_bytes(context_target, context);
                        });
}

void RuntimeValue::set_language_type(std::string_view language_type) {
  detail::SharedText* block = nullptr;
  if (!language_type.empty()) {
    block = detail::SharedText::allocate(language_type.size(), 0);
    copy_bytes(block->first(), language_type);
  }
  detail::SharedText::release(language_type_);
  language_type_ = block;
}

RuntimeValue make_runtime_value_from_text(int32_t value_kind, std::string_view text) {
  if (value_kind == value::kind::boolean) {
    if (text == "1" || text == "true" || text == "T") return RuntimeValue::from_boolean(true);
    if (text == "0" || text == "false" || text == "F") return RuntimeValue::from_boolean(false);
  }
  if (value_kind == value::kind::number) {
    if (std::optional<int64_t> integer = value::parse_int64_exact(text)) {
      return RuntimeValue::from_integer(*integer);
    }
  }
  RuntimeValue result = RuntimeValue::from_text(text);
  result.set_value_kind(value_kind);
  return result;
}

}  // namespace pelmora77::module
