// The small text operations that every reader of the source tree shares: trimming, the decoding of
// a value written in a property file, the relative path of an object's structure file, the number
// tests used for identifiers and small counts, the type code of a Russian type word, the lookup
// of an accounting identity, the form designations of an owner read from the tree, and the
// stopwatch and guard of a load.
//
// Free functions on UTF-16 text; none reads a file (the caller reads the resource through the
// source workspace and passes its text) and none throws of its own. The name comparisons, the
// identity splitting and the metadata-id test live with the other name keys
// (metadata/model/name_keys.h); the attribute searches with the field resolution
// (metadata/model/field_references.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::application {

// Without leading and trailing white space (the same fixed white-space table on every build).
std::u16string trim_src_text(const std::u16string& text);

// A property-file value: trimmed, one pair of enclosing double quotes dropped, doubled quotes
// collapsed, "\\" read as one backslash and "\n" as a line break (carriage return and line feed);
// any other backslash stays as written.
std::u16string decode_src_value(const std::u16string& raw);

// The folder of the source tree that holds the objects of a kind: "Справочники" for "catalog",
// "Документы", "ЖурналыДокументов", "Отчеты" and "Обработки" for "document", "journal", "report"
// and "processing"; empty for every other kind. The one place that maps kinds to these folders.
std::u16string object_src_folder(std::u16string_view kind);

// "Справочники/<name>/Структура.mdp" and the like for a catalog, document, journal, report or
// processing; empty for any other kind. Always "/"-separated: the form the source workspace reads.
std::u16string object_structure_path(const MetadataObject& object);

// Decimal digits only (leading zeros allowed) and below 65536; `value` is written only on true.
bool parse_src_small_number(const std::u16string& text, uint32_t& value);

// "Строка" gives "S", "Число" "N", "Дата" "D", "Справочник" "B" and so on; an unknown word is
// returned unchanged. Exact, case-sensitive.
std::u16string type_letter_for_word(const std::u16string& word);

// The single accounting identity of that class and code (and chart, when one is given); null when
// none or more than one matches.
const AccountingIdentity* find_accounting_identity(const ApplicationModel& model,
                                                   int32_t identity_class,
                                                   const std::u16string& code,
                                                   const std::u16string& chart);

// "Да" gives true, "Нет" false (exact); any other text returns false and leaves `value` unchanged.
bool parse_src_yes_no(const std::u16string& text, bool& value);

bool has_empty_segment(const std::vector<std::u16string>& segments);

// True when one of the object's attributes is named exactly as the third segment.
bool object_has_attribute(const MetadataObject& object,
                          const std::vector<std::u16string>& segments);

// Every common document attribute declared without a type and an aggregate type gets type "U".
void default_common_field_types(ApplicationModel& model);

// Where a source tree's form designations come from: the tree's root and its revision text.
struct SrcDesignationContext {
  std::u16string root;
  std::u16string revision;
};

// Prepares the designation set of an owner read from the source tree: kind, owner name,
// authority "Src", designation key "<root>@<revision>" and both slots "designations not read
// completely". The forms already declared for the owner are kept: the designation entries that
// follow bind against them.
void init_src_form_designations(FormDesignationSet& set, const std::u16string& kind,
                                const std::u16string& name, const SrcDesignationContext& context);

// One line of a designation block: the form name (such as "Основная форма"), the designated text
// and the line's position.
struct SrcDesignationEntry {
  std::u16string form_name;
  std::u16string designated;
  int32_t position = 0;
  bool operator==(const SrcDesignationEntry&) const = default;
};

// The single entry of that form name (exact); null when none or several.
const SrcDesignationEntry* find_designation_entry(const std::vector<SrcDesignationEntry>& entries,
                                                  const std::u16string& form_name);

// Binds the main slot to the single "Основная форма" entry and the choice slot to the single
// entry named `choice_form_name`, each at (resource, the entry's position).
void apply_src_form_designation_entries(FormDesignationSet& set,
                                        const std::vector<SrcDesignationEntry>& entries,
                                        const std::u16string& resource,
                                        const std::u16string& choice_form_name);

// Names the phase an accounting read failed in: when it leaves scope without `succeeded` set and
// with no message yet, the message becomes "Src accounting: " and the current phase text.
class AccountingLoadGuard {
 public:
  AccountingLoadGuard(std::u16string& message, const std::u16string& phase, const bool& succeeded)
      : message_(message), phase_(phase), succeeded_(succeeded) {}
  ~AccountingLoadGuard();
  AccountingLoadGuard(const AccountingLoadGuard&) = delete;
  AccountingLoadGuard& operator=(const AccountingLoadGuard&) = delete;

 private:
  std::u16string& message_;
  const std::u16string& phase_;
  const bool& succeeded_;
};

// Where the phases of a source-tree load went, in microseconds.
struct SrcLoadTimings {
  uint64_t total_us = 0;
  uint64_t structures_us = 0;
  uint64_t tree_files_us = 0;
  uint64_t accounting_us = 0;
  uint64_t journals_us = 0;
  uint64_t reports_us = 0;
  uint32_t object_count = 0;
  uint32_t worker_count = 0;
  bool operator==(const SrcLoadTimings&) const = default;
};

// Copies the loader's record into the caller's, when the caller asked for one.
inline void copy_load_timings(const SrcLoadTimings& measured, SrcLoadTimings* caller) {
  if (caller != nullptr) *caller = measured;
}

// Measures one phase on the monotonic clock; stop() writes the elapsed whole microseconds into the
// target cell, when there is one.
class LoadStopwatch {
 public:
  explicit LoadStopwatch(uint64_t* target)
      : target_(target), start_(std::chrono::steady_clock::now()) {}
  LoadStopwatch(const LoadStopwatch&) = delete;
  LoadStopwatch& operator=(const LoadStopwatch&) = delete;
  void stop();

 private:
  uint64_t* target_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pelmora77::application
