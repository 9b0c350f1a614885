// The calendar and time-of-day texts of a document write: the journal's base-36 TIME of a time
// value, the validity test of document dates (the day after a date) and the compact YYYYMMDD
// form of an ISO date. Pure functions; an unusable input gives an empty result, never a throw.
#pragma once

#include <optional>
#include <string>

namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

// Six base-36 characters of ten-thousandths of a second since midnight, right-aligned: a date
// value by its time part, any other value by its text "hh:mm:ss" (":" or "." between the
// parts); none unless hours < 24 and minutes and seconds < 60.
std::optional<std::string> encode_document_time(const value::V7Value& value);

// "YYYYMMDD" of the day after a "YYYY-MM-DD" date; empty for an invalid date or when the day
// after would pass the year 9999.
std::u16string next_calendar_day(const std::u16string& iso_date);

// "YYYY-MM-DD..." to "YYYYMMDD"; empty unless the text has at least ten characters, "-" as the
// fifth and eighth and digits in the other eight of the first ten.
std::u16string compact_iso_date(const std::u16string& text);

}  // namespace pelmora77::data
