// The short texts in the built-in language that form controls carry: a button's action (a bare
// procedure name, a call with arguments, an assignment, or a built-in "#" action) and a field's
// displayed formula with its optional display-format suffix. Pure text functions over UTF-16:
// they classify and rewrite, they run nothing.
//
// Promises: every input classifies (the worst case is None with an empty text); quoted texts
// with doubled quotes inside are skipped as one token, so separators inside quotes never count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77::application {

enum class FormActionKind : int32_t {
  None = 0,            // nothing to run; a non-empty text starts with "#"
  ProcedureName = 1,   // a bare procedure name
  CallExpression = 2,  // a call with arguments, or an expression to evaluate
  Assignment = 3,      // one top-level assignment of an expression to a name
};

struct ClassifiedFormAction {
  FormActionKind kind = FormActionKind::None;
  std::u16string text;
};
// The name the card's callers use for a classified action text.
using FormAction = ClassifiedFormAction;

std::u16string trim_form_text(const char16_t* text, size_t length);
ClassifiedFormAction classify_form_action(const char16_t* text, size_t length);
bool is_form_action_assignment(const char16_t* text, size_t length);
// Rewrites "value #format" into Формат(value,"format") and answers every formula as a call.
ClassifiedFormAction normalize_form_formula(const char16_t* text, size_t length);

inline ClassifiedFormAction classify_form_action(std::u16string_view text) {
  return classify_form_action(text.data(), text.size());
}
inline bool is_form_action_assignment(std::u16string_view text) {
  return is_form_action_assignment(text.data(), text.size());
}
inline ClassifiedFormAction normalize_form_formula(std::u16string_view text) {
  return normalize_form_formula(text.data(), text.size());
}
// The classification of an action text, as the card's action check asks for it.
inline FormAction split_action_assignment(std::u16string_view text) {
  return classify_form_action(text);
}
// The procedure name of a call text: the part before its first "(", without trailing space, tab,
// carriage return and line feed (the whole text when there is no "(").
std::u16string form_action_procedure_name(std::u16string_view text);

}  // namespace pelmora77::application
