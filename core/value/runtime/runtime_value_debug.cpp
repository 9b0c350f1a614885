// Debug descriptions of run-time values.
#include "core/value/runtime/runtime_value_debug.h"

#include "core/value/applied/value_utf8.h"
#include "core/value/numbers/integer_text.h"

namespace pelmora77::value {

std::string printable_debug_text(std::string text) {
  for (char& c : text) {
    if (c == ';') {
      c = ',';
    } else if (c == '\t' || c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return text;
}

}  // namespace pelmora77::value

namespace pelmora77::module {

namespace {

void append_field(std::string& out, const char* name, std::string_view text) {
  out.append(name).append(value::printable_debug_text(std::string(text)));
}

void append_field(std::string& out, const char* name, const std::u16string& text) {
  append_field(out, name, value::wide_to_utf8(text));
}

void append_number(std::string& out, const char* name, int64_t number) {
  out.append(name).append(value::format_int64(number));
}

void append_flag(std::string& out, const char* name, bool flag) {
  out.append(name).append(flag ? "1" : "0");
}

}  // namespace

std::string describe_runtime_value(const RuntimeValue& value) {
  std::string out;
  append_number(out, "kind=", value.kind());
  append_number(out, ",value-kind=", value.value_kind());
  append_number(out, ",integer=", value.integer());
  append_flag(out, ",boolean=", value.boolean());
  append_field(out, ",context=", value.context());
  append_field(out, ",text=", value.text());
  append_field(out, ",language-type=", value.language_type());
  append_flag(out, ",typed=", value.typed() != nullptr);
  if (!value.typed()) return out;
  const value::V7Value& typed = *value.typed();
  append_number(out, ",typed-kind=", typed.kind);
  append_flag(out, ",typed-reference=", typed.has_reference);
  append_field(out, ",typed-scalar=", typed.text);
  append_field(out, ",typed-decimal=", typed.number);
  append_field(out, ",typed-meta=", typed.reference.metadata);
  append_field(out, ",typed-storage=", typed.reference.storage);
  append_flag(out, ",typed-empty=", typed.reference.empty);
  return out;
}

std::string describe_runtime_arguments(const RuntimeValue* arguments, size_t count) {
  std::string out = "argc=" + value::format_int64(static_cast<int64_t>(count));
  for (size_t i = 0; i < count; ++i) {
    out.append(";arg").append(value::format_int64(static_cast<int64_t>(i))).append("={");
    out.append(describe_runtime_value(arguments[i])).append("}");
  }
  return out;
}

}  // namespace pelmora77::module
