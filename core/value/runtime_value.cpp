// Special members and constructors of the run-time value.
#include "core/value/runtime_value.h"

#include "core/value/integer_text.h"

namespace pelmora77::module {

RuntimeValue::RuntimeValue(const RuntimeValue& other)
    : kind(other.kind),
      value_kind(other.value_kind),
      integer(other.integer),
      boolean(other.boolean),
      text(other.text),
      context(other.context),
      language_type(other.language_type),
      typed(other.copy_typed_deep && other.typed ? value::make_shared_v7_value(*other.typed)
                                                 : other.typed),
      copy_typed_deep(false) {}

RuntimeValue& RuntimeValue::operator=(const RuntimeValue& other) {
  if (this != &other) *this = RuntimeValue(other);
  return *this;
}

RuntimeValue RuntimeValue::from_boolean(bool value) {
  RuntimeValue result;
  result.kind = runtime_kind::boolean;
  result.value_kind = value::kind::boolean;
  result.boolean = value;
  return result;
}

RuntimeValue RuntimeValue::from_integer(int64_t value) {
  RuntimeValue result;
  result.kind = runtime_kind::integer;
  result.value_kind = value::kind::number;
  result.integer = value;
  return result;
}

RuntimeValue RuntimeValue::from_text(std::string&& text) {
  RuntimeValue result;
  result.kind = runtime_kind::text;
  result.value_kind = value::kind::scalar;
  result.text = std::move(text);
  return result;
}

RuntimeValue RuntimeValue::from_text_with_context(std::string context, std::string text) {
  RuntimeValue result;
  result.kind = runtime_kind::object;
  result.value_kind = value::kind::composite_reference;
  result.context = std::move(context);
  result.text = std::move(text);
  return result;
}

RuntimeValue make_runtime_value_from_text(int32_t value_kind, std::string&& text) {
  if (value_kind == value::kind::boolean) {
    if (text == "1" || text == "true" || text == "T") return RuntimeValue::from_boolean(true);
    if (text == "0" || text == "false" || text == "F") return RuntimeValue::from_boolean(false);
  }
  if (value_kind == value::kind::number) {
    if (std::optional<int64_t> integer = value::parse_int64_exact(text)) {
      return RuntimeValue::from_integer(*integer);
    }
  }
  RuntimeValue result;
  result.kind = runtime_kind::text;
  result.value_kind = value_kind;
  result.text = std::move(text);
  return result;
}

}  // namespace pelmora77::module
