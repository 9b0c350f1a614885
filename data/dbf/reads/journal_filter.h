// The filter of a journal list window: the conditions the module sets by name ("УстановитьОтбор"),
// the filter it last set ("ПолучитьОтбор"), the document kinds it allows ("ВидыОтбора"), and the
// resolution of a filter name into a field of the journal: a selection criterion, a common
// document attribute, a journal column or an attribute of the journal's documents, or, failing
// those, the journal column an enumeration value belongs to.
//
// Promises: nothing here throws for bad input (allocation failure aside); a failed command
// leaves the state unchanged and says why in its code. The state is used on one thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_value.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

// One condition of a list's filter. An entry without a field restricts nothing; a document-kind
// condition (standard field 10) carries the kind's identifier as its text and no typed value.
struct ListFilterEntry {
  std::optional<field::LogicalFieldRef> field;
  std::u16string value_text;
  std::optional<value::V7Value> typed;
};

}  // namespace pelmora77::data

namespace pelmora77::journal_filter {

// A journal field a filter name resolves to: an attribute field named by an id, and the model
// attribute that types it.
struct ResolvedJournalField {
  field::LogicalFieldRef field;
  const application::MetadataParameter* definition = nullptr;
};

// Equal lengths and equal characters once a-z, а-я and ё are folded to upper case.
bool names_equal_folded(std::u16string_view a, std::u16string_view b);
// The attribute's type word is "Перечисление" or "enumeration" (folded).
bool is_enumeration_attribute(const application::MetadataParameter& attribute);
// The text is "Документ." followed by the object's name (folded) and optionally a further
// "." part, and the object is a document.
bool document_matches_qualified_name(std::u16string_view text,
                                     const application::MetadataObject& object);

// The field a filter name means in the journal, tried in this order: selection criteria, common
// document attributes, the journal's columns, the attributes of its documents. None without a
// model, for an unknown name, or when two sources name different fields.
std::optional<ResolvedJournalField> resolve_journal_field(
    const application::ApplicationModel* model, const std::u16string& journal,
    const std::u16string& name);
// The journal column whose enumeration attributes are typed by the value's enumeration; none
// when the value is no enumeration value or two columns qualify.
std::optional<ResolvedJournalField> resolve_journal_field_by_enumeration(
    const application::ApplicationModel* model, const std::u16string& journal,
    const module::RuntimeValue& value);

struct ResolveResult {
  bool ok = false;
  std::string error;
  std::optional<field::LogicalFieldRef> field;  // ok without a field: the built-in resolution
};
struct ConvertResult {
  bool ok = false;
  std::string error;
  std::optional<value::V7Value> value;
};
struct BookmarkValuesResult {
  bool ok = false;
  std::string error;
  std::vector<module::RuntimeValue> values;
};

// What a window may put in front of the built-in name resolution and value conversion.
struct FilterHooks {
  std::function<ResolveResult(const std::u16string& name)> resolve;
  std::function<ConvertResult(const field::LogicalFieldRef& field,
                              const module::RuntimeValue& value)>
      convert;
  std::function<BookmarkValuesResult(const field::LogicalFieldRef& field, bool descending)>
      enumerate_bookmark_values;
};

// The filter bookmarks of a journal window: one tab per value of a field; the selected tab's
// value restricts the journal through `condition` while `has_current` holds.
struct BookmarkState {
  field::LogicalFieldRef field;
  data::ListFilterEntry condition;
  module::RuntimeValue current_value;
  std::u16string name;
  std::vector<module::RuntimeValue> values;  // the tabs, as the enumerator listed them
  bool has_current = true;
  bool enumeration_flag = false;  // handed to the enumerator
  bool use_given_value = false;
};

struct JournalFilterState {
  const application::ApplicationModel* model = nullptr;  // not owned; may be null
  std::u16string journal_name;
  std::optional<FilterHooks> hooks;
  std::vector<data::ListFilterEntry> conditions;  // one per field, in the order first set
  std::optional<std::pair<std::u16string, module::RuntimeValue>> current_filter;
  std::u16string kinds_of_selection;
  bool kinds_of_selection_set = false;
  std::optional<BookmarkState> bookmark;
};

struct CommandResult {
  bool ok = false;
  std::string code;
  std::optional<data::ListFilterEntry> previous_condition;
  std::u16string previous_kinds;
  std::optional<BookmarkState> previous_bookmark;
};

std::unique_ptr<JournalFilterState> make_journal_filter_state(
    const application::ApplicationModel* model, std::u16string journal_name,
    std::optional<FilterHooks> hooks = std::nullopt);
void rebind_model(JournalFilterState& state, const application::ApplicationModel* model);

// "УстановитьОтбор": an empty name clears the conditions and the current filter; otherwise the
// name becomes a field (hooks first, then a document kind of the journal for an undefined
// value, then the built-in resolution) and the value its typed value, stored as the field's one
// condition. Codes: "ok", "journal-filter-field-resolve-failed",
// "journal-filter-value-converter-unavailable", "journal-filter-value-convert-failed",
// "journal-model-unavailable", "journal-filter-field-unresolved",
// "journal-filter-value-type-mismatch;field-id=...", or a hook's own error text.
CommandResult set_filter(JournalFilterState& state, const std::u16string& name,
                         const module::RuntimeValue& value);
// "ВидыОтбора" with a list: the list replaces the old one, which the result carries.
CommandResult set_kinds_of_selection(JournalFilterState& state, const std::u16string& list);
// Whether a document kind known by these names may be shown: always before any "ВидыОтбора";
// never when `applies` is false; then "*" or a comma-separated entry equal to one of the names.
bool kinds_of_selection_allows(const JournalFilterState& state,
                               const std::vector<std::u16string>& names, bool applies);
// "ЗакладкиОтбора": an empty name removes the bookmark; otherwise the name becomes a field (the
// resolve hook, else the built-in resolution), the enumerator hook lists the tabs' values, the
// current value is the given one (`use_given_value`) or the first listed, and its typed form
// becomes the bookmark's condition. Every successful call carries the bookmark it replaced.
// Codes: "ok", "journal-bookmark-field-resolve-failed", "journal-bookmark-enumerator-unavailable",
// "journal-bookmark-enumerate-failed", "journal-bookmark-value-converter-unavailable",
// "journal-bookmark-value-convert-failed", "journal-bookmark-field-unresolved",
// "journal-bookmark-value-type-mismatch", or a hook's own error text.
CommandResult set_bookmark(JournalFilterState& state, const std::u16string& name,
                           bool enumeration_flag, bool use_given_value,
                           const module::RuntimeValue& value);
// The list method's arguments (name, flag, flag, value) checked and handed to set_bookmark: one
// to four arguments, the first a text ("journal-filter-arguments-invalid"); the flags undefined,
// integers or booleans ("journal-bookmark-flag-invalid"), true for true and non-zero.
CommandResult set_bookmark_from_arguments(JournalFilterState& state,
                                          const std::vector<module::RuntimeValue>& arguments);

// The extra conditions, the state's own, then the bookmark's while a tab with a typed value is
// selected.
std::vector<data::ListFilterEntry> effective_conditions(
    const JournalFilterState& state, const std::vector<data::ListFilterEntry>& extra);

// The typed value a run-time value gives an attribute of this type, or none when it does not
// fit: enumeration values of its enumeration, numbers (integers become numbers), booleans,
// references to its catalog, and texts.
std::optional<value::V7Value> convert_by_attribute(const application::MetadataParameter* attribute,
                                                   const module::RuntimeValue& value);
// The window's convert hook when there is one, else convert_by_attribute.
std::optional<value::V7Value> convert_for_field(const JournalFilterState& state,
                                                const ResolvedJournalField& resolved,
                                                const module::RuntimeValue& value);

// One byte per character, "?" for every character from U+0080 on.
std::string to_ascii_lossy(std::u16string_view text);
// Without leading and trailing spaces, tabs, CR and LF.
std::u16string trim_blank_characters(std::u16string_view text);

}  // namespace pelmora77::journal_filter
