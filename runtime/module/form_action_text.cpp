// Form action texts: classification of button actions and the display-format rewrite of field
// formulas.
#include "runtime/module/form_action_text.h"

#include <cwctype>

#include "core/text/text.h"

namespace pelmora77::application {

namespace {

constexpr std::u16string_view kSeparators = u"();=,+-*/";

// The character library's wide white-space class, as the text trimming of the whole program.
bool is_form_white_space(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

bool has_separator(std::u16string_view text) {
  return text.find_first_of(kSeparators) != std::u16string_view::npos;
}

std::u16string trimmed(std::u16string_view text) {
  return trim_form_text(text.data(), text.size());
}

// The normalization both classifiers start with; true when `out` is final already.
bool normalize_action(const char16_t* text, size_t length, ClassifiedFormAction& out) {
  out.kind = FormActionKind::None;
  out.text = trim_form_text(text, length);
  while (!out.text.empty() && out.text.back() == u';') {
    out.text.pop_back();
    out.text = trimmed(out.text);
  }
  return out.text.empty() || out.text.front() == u'#';
}

// The bracket scan of a call from the first "(" to the end.
bool balanced_call_arguments(std::u16string_view text, size_t open) {
  bool quoted = false;
  int64_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
        ++i;
        continue;
      }
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u';') return false;
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
  }
  return !quoted && depth == 0;
}

bool is_call(std::u16string_view text) {
  const size_t open = text.find(u'(');
  if (open == std::u16string_view::npos || open == 0 || text.back() != u')') return false;
  if (has_separator(text.substr(0, open))) return false;
  return balanced_call_arguments(text, open);
}

}  // namespace

std::u16string trim_form_text(const char16_t* text, size_t length) {
  return trim_whitespace(std::u16string_view(text, length));
}

bool is_form_action_assignment(const char16_t* text, size_t length) {
  const std::u16string_view view(text, length);
  bool quoted = false;
  int64_t depth = 0;
  size_t sign = std::u16string_view::npos;
  for (size_t i = 0; i < view.size(); ++i) {
    const char16_t c = view[i];
    if (c == u'"') {
      if (quoted && i + 1 < view.size() && view[i + 1] == u'"') {
        ++i;
        continue;
      }
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
    if (c != u'=' || depth != 0) continue;
    const char16_t before = i > 0 ? view[i - 1] : 0;
    const char16_t after = i + 1 < view.size() ? view[i + 1] : 0;
    if (before == u'<' || before == u'>' || before == u'=' || after == u'=') return false;
    if (sign != std::u16string_view::npos) return false;
    sign = i;
  }
  if (quoted || depth != 0 || sign == std::u16string_view::npos) return false;
  const std::u16string left = trimmed(view.substr(0, sign));
  const std::u16string right = trimmed(view.substr(sign + 1));
  return !left.empty() && !has_separator(left) && !right.empty();
}

ClassifiedFormAction classify_form_action(const char16_t* text, size_t length) {
  ClassifiedFormAction action;
  if (normalize_action(text, length, action)) return action;
  if (!has_separator(action.text)) {
    action.kind = FormActionKind::ProcedureName;
    return action;
  }
  if (is_call(action.text)) {
    action.kind = FormActionKind::CallExpression;
    return action;
  }
  if (is_form_action_assignment(action.text.data(), action.text.size())) {
    action.kind = FormActionKind::Assignment;
    return action;
  }
  action.text.clear();
  return action;
}

ClassifiedFormAction normalize_form_formula(const char16_t* text, size_t length) {
  ClassifiedFormAction formula;
  if (normalize_action(text, length, formula)) return formula;
  const std::u16string_view view = formula.text;
  bool quoted = false;
  int64_t depth = 0;
  for (size_t i = 0; i < view.size(); ++i) {
    const char16_t c = view[i];
    if (c == u'"') {
      if (quoted && i + 1 < view.size() && view[i + 1] == u'"') {
        ++i;
        continue;
      }
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'(') ++depth;
    if (c == u')' && depth > 0) --depth;
    if (c != u'#' || depth != 0 || i == 0 || !is_form_white_space(view[i - 1])) continue;
    const std::u16string value = trimmed(view.substr(0, i));
    const std::u16string format = trimmed(view.substr(i + 1));
    if (value.empty() || format.empty()) break;
    std::u16string escaped;
    for (const char16_t f : format) {
      escaped.push_back(f);
      if (f == u'"') escaped.push_back(u'"');
    }
    formula.text = u"Формат(" + value + u",\"" + escaped + u"\")";
    break;
  }
  formula.kind = FormActionKind::CallExpression;
  return formula;
}

std::u16string form_action_procedure_name(std::u16string_view text) {
  std::u16string_view name = text.substr(0, text.find(u'('));
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t' || name.back() == u'\r' ||
                           name.back() == u'\n'))
    name.remove_suffix(1);
  return std::u16string(name);
}

}  // namespace pelmora77::application
