// A runtime context for language tests: global variables it owns (read, written, assignable),
// a few functions (Сообщить collects output lines; Строка, СтрДлина, Врег, УдвоитьПараметр that
// writes its argument back, Снимок that asks for the caller's local "Х"), a counter object made
// by СоздатьОбъект("Счетчик") with a method Добавить and a property Значение, and a log of every
// request it saw.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::test {

class TestRuntimeContext : public module::IRuntimeContext {
 public:
  void call(module::RuntimeResponse& response, const module::RuntimeRequest& request) override;
  bool can_assign(std::string_view name) override;
  void report_runtime_error(std::string_view code, std::string_view where) override {
    errors.push_back(std::string(code) + "@" + std::string(where));
  }
  bool enter_snapshot_scope() override { return scoped; }
  void leave_snapshot_scope(bool committed) override { scope_results.push_back(committed); }
  void assign_named_values(
      std::string_view,
      const std::vector<std::pair<std::string, module::RuntimeValue>>& values) override {
    for (const auto& [name, value] : values) variables[name] = value;
    ++assign_calls;
  }

  // The text Сообщить shows for a value.
  static std::string display(const module::RuntimeValue& value);

  std::map<std::string, module::RuntimeValue> variables;  // folded names
  std::set<std::string> refused_writes;                   // folded names whose writes fail
  std::vector<std::string> output;
  std::vector<std::string> requests;  // "kind:name.member"
  std::vector<std::string> errors;
  std::map<std::string, int64_t> counters;  // handle -> value
  bool scoped = false;
  std::vector<bool> scope_results;
  int assign_calls = 0;
  int snapshot_requests = 0;
};

}  // namespace pelmora77::test
