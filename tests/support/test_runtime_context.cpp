// The language tests' runtime context.
#include "tests/support/test_runtime_context.h"

#include "core/text/text.h"

namespace pelmora77::test {

namespace {

void answer(module::RuntimeResponse& response, module::RuntimeValue value) {
  response.handled = true;
  response.ok = true;
  response.code = "ok";
  response.value = std::move(value);
}

void refuse(module::RuntimeResponse& response, std::string code) {
  response.handled = true;
  response.ok = false;
  response.code = std::move(code);
}

std::string upper(std::string_view text) {
  std::u16string wide = utf8_to_utf16(text);
  for (char16_t& c : wide) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c >= u'а' && c <= u'я') c = static_cast<char16_t>(c - 32);
  }
  return utf16_to_utf8(wide);
}

}  // namespace

std::string TestRuntimeContext::display(const module::RuntimeValue& value) {
  switch (value.kind()) {
    case module::runtime_kind::none:
      return "";
    case module::runtime_kind::integer:
      return std::to_string(value.integer());
    case module::runtime_kind::boolean:
      return value.boolean() ? "Истина" : "Ложь";
    case module::runtime_kind::object:
      return "<" + std::string(value.context()) + ">";
    default:
      return std::string(value.text());
  }
}

bool TestRuntimeContext::can_assign(std::string_view name) {
  return variables.count(text::utf8_copy_or_empty(name)) != 0;
}

void TestRuntimeContext::call(module::RuntimeResponse& response,
                              const module::RuntimeRequest& request) {
  requests.push_back(std::to_string(request.kind) + ":" + request.name + "." + request.member);
  const std::string name = text::utf8_copy_or_empty(request.name);
  const std::string member = text::utf8_copy_or_empty(request.member);
  if (request.kind == module::request_kind::create_object) {
    if (name != text::utf8_copy_or_empty("Счетчик")) return refuse(response, "object-type-unknown");
    const std::string handle = "c" + std::to_string(counters.size() + 1);
    counters[handle] = request.arguments.empty() ? 0 : request.arguments[0].integer();
    return answer(response, module::RuntimeValue::from_text_with_context("counter", handle));
  }
  if (request.kind == module::request_kind::object_member) {
    if (request.name != "counter" || !counters.count(request.owner)) return;
    int64_t& counter = counters[request.owner];
    if (member == text::utf8_copy_or_empty("Добавить") && request.arguments.size() == 1) {
      counter += request.arguments[0].integer();
      return answer(response, module::RuntimeValue::from_integer(counter));
    }
    if (member == text::utf8_copy_or_empty("Значение")) {
      if (request.arguments.size() == 1) counter = request.arguments[0].integer();
      return answer(response, module::RuntimeValue::from_integer(counter));
    }
    return refuse(response, "member-unknown");
  }
  if (member == "__set") {
    const auto variable = variables.find(name);
    if (variable == variables.end()) return;
    if (refused_writes.count(name)) return refuse(response, "variable-read-only");
    variable->second = request.arguments.at(0);
    return answer(response, {});
  }
  if (member.empty()) {
    const auto variable = variables.find(name);
    if (variable == variables.end()) return;
    return answer(response, variable->second);
  }
  const std::vector<module::RuntimeValue>& a = request.arguments;
  if (name == text::utf8_copy_or_empty("Сообщить")) {
    output.push_back(a.empty() ? std::string() : display(a[0]));
    return answer(response, {});
  }
  if (name == text::utf8_copy_or_empty("Строка") && a.size() == 1) {
    return answer(response, module::RuntimeValue::from_text(display(a[0])));
  }
  if (name == text::utf8_copy_or_empty("СтрДлина") && a.size() == 1) {
    return answer(response, module::RuntimeValue::from_integer(
                                static_cast<int64_t>(utf8_to_utf16(a[0].text()).size())));
  }
  if (name == text::utf8_copy_or_empty("Врег") && a.size() == 1) {
    return answer(response, module::RuntimeValue::from_text(upper(a[0].text())));
  }
  if (name == text::utf8_copy_or_empty("УдвоитьПараметр") && a.size() == 1) {
    answer(response, {});
    response.out_arguments.resize(1);
    response.out_arguments[0] = module::RuntimeValue::from_integer(a[0].integer() * 2);
    return;
  }
  if (name == text::utf8_copy_or_empty("Снимок")) {
    ++snapshot_requests;
    if (!request.snapshot_supplied || a.size() == 1) {
      response.snapshot_names = {"Х"};
      return;
    }
    for (const auto& [folded, value] : request.snapshot_values) {
      if (folded == text::utf8_copy_or_empty("Х")) return answer(response, value);
    }
    return answer(response, {});
  }
  if (name == text::utf8_copy_or_empty("Ошибка")) return refuse(response, "test-failure");
}

}  // namespace pelmora77::test
