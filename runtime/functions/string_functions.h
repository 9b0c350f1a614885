// The string functions of the built-in language on UTF-8 characters: case, character codes,
// left, right and middle substrings, search, occurrence count, replacement, line count and line
// access, trimming and the character count. Positions, lengths and counts are code points.
//
// Promises: each body works on copies of its arguments, changes no state and answers either a
// value or an error response with its own code; a failed presentation of an argument is answered
// unchanged.
#pragma once

#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

using Arguments = std::vector<RuntimeValue>;

RuntimeResponse change_case(const Arguments& arguments, bool upper);    // Врег, Нрег
RuntimeResponse character_code(const Arguments& arguments);             // КодСимв
RuntimeResponse edge_substring(const Arguments& arguments, bool left);  // Лев, Прав
RuntimeResponse find_substring(const Arguments& arguments);             // Найти
RuntimeResponse count_occurrences(const Arguments& arguments);  // СтрЧислоВхождений
RuntimeResponse replace_substrings(const Arguments& arguments);  // СтрЗаменить
RuntimeResponse line_count(const Arguments& arguments);  // СтрКоличествоСтрок
RuntimeResponse get_line(const Arguments& arguments);    // СтрПолучитьСтроку
RuntimeResponse trim_text(const Arguments& arguments, bool left, bool right);  // СокрЛ/П/ЛП
RuntimeResponse middle_substring(const Arguments& arguments);                  // Сред
RuntimeResponse string_length(const Arguments& arguments);                     // СтрДлина
RuntimeResponse character_of_code(const Arguments& arguments);                 // Симв

}  // namespace pelmora77::module
