// What the line members of a document card rest on: which calls the card sends straight to its
// member dispatcher, how a name given by module code matches the tabular part, a column or a
// control, bounded whole-number arguments (hours, minutes, seconds), and the pending new line
// that exists only in the form until module code fills it.
//
// Promises: name comparisons are case-insensitive except that a name with "_" matches only the
// same bytes; a bounded argument never overflows; nothing throws. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::forms {

class CardModuleRuntime;
struct CardLine;

// True for a read-kind request of a document card whose name is a line member, a bound field of
// the card, or a name of the card's tabular-part control.
bool is_card_document_table_request(CardModuleRuntime& runtime,
                                    const module::RuntimeRequest& request);
// True when `name` is one of the line members (folded comparison).
bool is_document_line_member(std::string_view name);
bool same_table_name(std::u16string_view given, std::u16string_view actual);
// An integer value, or a non-negative whole number, between 0 and `upper` inclusive.
bool read_bounded_integer_argument(const module::RuntimeValue& value, int64_t upper, int64_t& out);
// The pending line when it is the selected one, else the current line, else a new pending line
// of the card's document; null when the document is unknown.
CardLine* ensure_pending_document_line(CardModuleRuntime& runtime);

}  // namespace pelmora77::forms
