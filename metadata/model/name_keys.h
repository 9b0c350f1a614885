// Every way in which the model loaders and queries compare and cut names and fields, kept in one
// place so that a loader and a query can never disagree: trimming, case folding, the compact
// comparison key, the journal column key, the id-token test, decimal conversions, the splitting
// of a metadata-text line into quoted fields and the canonical kind words; and the identifier
// matching of author-written names in forms and modules (namespace form): the identifier folding,
// the standard field synonyms and roles.
//
// White space is one fixed table (the Unicode white-space characters that are not no-break
// spaces), the same on every build, so a name compares the same way on Windows and Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::application {

bool is_wide_space(char16_t c);
bool is_wide_digit(char16_t c);
// Latin and Cyrillic letters and decimal digits.
bool is_wide_alnum(char16_t c);

// Leading and trailing white space (is_wide_space) removed; nothing else.
std::u16string trim_wide_space(std::u16string_view text);
// Leading and trailing white space, U+0000 and U+00FF removed.
std::u16string trim_metadata_text(const std::u16string& text);
// A–Z and А–Я lowered, Ё to ё; nothing else changes.
std::u16string fold_name_case(const std::u16string& text);
// Trimmed, every white space and no-break space removed, then folded.
std::u16string compact_name_key(const std::u16string& text);
// Same length and the same text unit by unit after folding: A–Z and a–z, А–Я and а–я, Ё and ё
// are equal; any other pair of units is equal when the invariant upper case makes it so.
bool equal_folded(std::u16string_view left, std::u16string_view right);
// The whole text upper-cased with the invariant locale, so that logical names and hexadecimal ids
// compare the same whatever the user's language; an empty text stays empty. Raises a Failure
// (core/failure.h) with the code "canonical_case_mapping_failed" when the system cannot map it
// or changes its length.
std::u16string invariant_upper_name(std::u16string_view text);
// White space, '_', '-' and '.' removed, Latin capitals lowered (Cyrillic kept as written).
std::u16string journal_name_key(const std::u16string& text);

// Not empty, and only decimal digits and '-'.
bool is_metadata_id_text(const std::u16string& text);
// Not empty, no sign or leading zero, only decimal digits, and below 2^32: a metadata identifier
// as the source tree writes it.
bool is_src_metadata_id(const std::u16string& text);
// Not empty, and only the digits 0 to 9.
bool is_decimal_digits(const std::u16string& text);

// Whole-text base-10 integer, optional leading white space and sign; 0 when empty, not wholly a
// number, or negative; values past the 32-bit range become 2,147,483,647.
int32_t parse_non_negative_decimal(const std::u16string& text);

// Integer conversions with the standard library's rules (leading white space and a sign
// accepted, stop at the first non-digit) that throw std::invalid_argument / std::out_of_range
// whose messages are "invalid sto?? argument" / "sto?? argument out of range".
int32_t parse_stoi(const std::u16string& text);
int64_t parse_stoll(const std::u16string& text);
uint64_t parse_stoul(const std::u16string& text);
// The same conversion into 32 bits (the width of the Windows unsigned long): a magnitude above
// 4,294,967,295 is out of range, a minus sign wraps the value around modulo 2^32.
uint32_t parse_stoul32(const std::u16string& text);

// Element 3 when present and not empty, else element 1 when present and not empty, else empty.
std::u16string pick_display_string(const std::vector<std::u16string>& fields);

// The quoted fields of one metadata-text line.
std::vector<std::u16string> split_quoted_fields(const char16_t* text, size_t length);
inline std::vector<std::u16string> split_quoted_fields(const std::u16string& line) {
  return split_quoted_fields(line.data(), line.size());
}

// The text cut at every '.', empty segments kept; an empty text gives one empty segment.
std::vector<std::u16string> split_identity(const std::u16string& text);

// 1 "constant", 2 "catalog", 3 "document", 4 "journal", 5 "report", 6 "processing", else empty.
std::u16string object_kind_word(int code);
// The canonical kind word of an accepted spelling; otherwise the trimmed, folded input.
std::u16string normalize_object_kind(const std::u16string& kind);

}  // namespace pelmora77::application

namespace pelmora77::form {

// The identifier folding of author-written names: '-', '_' and white space dropped, A–Z and А–Я
// lowered, Ё to ё; every other unit unchanged (е and ё stay different).
std::u16string fold_identifier(std::u16string_view name);
// The next folded unit of `name` from `position` on, skipping dropped units; false at the end.
bool next_folded_char(std::u16string_view name, size_t& position, char16_t& folded);
// Three-way comparison of the folded unit sequences (negative, 0, positive).
int compare_folded(std::u16string_view left, std::u16string_view right);

// The 13 groups of synonymous standard field names; group g is row g - 1.
const std::vector<std::vector<std::u16string>>& standard_field_synonyms();

// Orders texts by their folded forms, so that a folded key is found by any spelling of it.
struct FoldedLess {
  using is_transparent = void;
  bool operator()(std::u16string_view left, std::u16string_view right) const {
    return compare_folded(left, right) < 0;
  }
};
using StandardFieldIndex = std::map<std::u16string, int32_t, FoldedLess>;
// The folded name of every synonym to its group; the first group of a name wins.
StandardFieldIndex build_standard_field_index();
const StandardFieldIndex& standard_field_index();
// 1..13, or 0 for a name in no group.
int32_t standard_field_group(std::u16string_view name);

// Roles of a binding's field word; the numbers differ from the synonym groups.
enum StandardFieldRole : int32_t {
  standard_role_none = 0,
  standard_role_code = 1,
  standard_role_description = 2,
  standard_role_parent = 3,
  standard_role_owner = 4,
  standard_role_is_folder = 5,
  standard_role_deletion_mark = 6,
  standard_role_number = 7,
  standard_role_date = 8,
  standard_role_posted = 11,
  standard_role_line_number = 12,
  standard_role_identifier = 13,
};
int32_t standard_field_role(std::u16string_view word);

// a is not empty and a equals b exactly, or by folding, or both are in the same synonym group.
// Not symmetric: ("-", "") is true, ("", "-") false.
bool same_identifier(std::u16string_view a, std::u16string_view b);
// Names of controls as module code writes them: never for an empty name; a name with "_" only
// by strict case-insensitive equality (nothing dropped, no synonyms); else same_identifier.
bool names_match(std::u16string_view a, std::u16string_view b);

// Appends the name unless it is empty or the list holds one with the same folded form.
void add_unique_name(std::vector<std::u16string>& names, const std::u16string& name);
// The name, then every name of its synonym group in table order, without folded repeats.
std::vector<std::u16string> name_with_synonyms(const std::u16string& name);

}  // namespace pelmora77::form
