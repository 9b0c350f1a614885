// The value trace filter: a process-wide record of a log file and two name lists that
// diagnostic code asks before it builds a trace line ("comparison-error", "ЗначениеВСтроку").
// Nothing fills it, so every query answers false and no line is ever written; it exists so
// that diagnostic call sites stay in place at almost no cost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::value {

struct ValueTraceRegistry {
  std::u16string log_path;
  std::vector<std::string> first_names;   // UTF-8, lower-cased
  std::vector<std::string> second_names;  // UTF-8, lower-cased
};

// Created on the first call (thread-safe) and never changed afterwards.
const ValueTraceRegistry& value_trace_registry();

// True when the (lower-cased) name is in the first or second list of an active registry.
bool thread_name_set_contains(const char* name, size_t count);
bool thread_name_set_contains_second(const char* name, size_t count);

// Appends `text` and a line feed to the registry's log file when it names one.
void append_value_trace_line(std::string_view text);

}  // namespace pelmora77::value
