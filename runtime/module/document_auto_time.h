// The current moment as module code sees it (asked from the language's own date and time
// functions, so every clock reading agrees with what module code itself reads), the automatic
// time of day of a document's date, and the test for the cosmetic service members whose calls
// the global module's start answers without doing anything.
//
// Promises: never throw; an unexpected answer of the clock functions gives no moment; a refused
// auto-time changes nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::object_runtime {
struct DocumentObjectState;
}

namespace pelmora77::module {

class GlobalContext;

// The document members' auto-time modes.
namespace auto_time_mode {
inline constexpr int32_t none = 0;
inline constexpr int32_t day_start = 1;  // АвтоВремяНачалоДня
inline constexpr int32_t current = 2;    // АвтоВремяТекущее
inline constexpr int32_t off = 3;        // АвтоВремяОтключить
}  // namespace auto_time_mode

// "ТекущаяДата" with the hour, minute and second of "ТекущееВремя"; none on any unexpected answer.
std::optional<value::V7Date> current_date_time(GlobalContext& global);

// Sets the time of day of the document's date (standard field 8) by the mode; the base day is the
// document's own date, else the session date when given, else the current moment's day.
RuntimeResponse apply_document_auto_time(object_runtime::DocumentObjectState* document,
                                         int32_t mode,
                                         const std::optional<value::V7Date>& current_moment,
                                         const std::optional<value::V7Date>& session_date);

// A call (not an assignment) of one of the cosmetic members of the "Сервис" object.
bool is_startup_optional_service_call(const RuntimeRequest& request);

}  // namespace pelmora77::module
