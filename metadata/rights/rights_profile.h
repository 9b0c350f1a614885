// The reader of rights profile texts: what a group of users may do with each kind of applied
// object and with single objects. A profile is a plain text of blocks ("Справочник:" and "{" ...
// "}"), each holding right lines ("Чтение: Да"); this reader checks its structure, turns the
// right lines of every block into the eight flags of ObjectRights and, on request, hands out the
// rights of the configuration block.
//
// Promises:
//  - Nothing is thrown for malformed text: a failed parse has ok false and one message in error,
//    which begins with the caller's source label; its maps are not to be used.
//  - Kind words, right names and the values "Да" and "Нет" are compared exactly, case included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pelmora77::application {

// The unit of rights throughout the program; every flag false by default.
struct ObjectRights {
  uint8_t read = 0;
  uint8_t create = 0;
  uint8_t write = 0;
  uint8_t mark_delete = 0;
  uint8_t unmark_delete = 0;
  uint8_t delete_ = 0;
  uint8_t post = 0;
  uint8_t unpost = 0;
  bool operator==(const ObjectRights&) const = default;
};

// Every flag true (a base without users) or only read (a session without a registered tree).
ObjectRights all_object_rights();
ObjectRights read_only_object_rights();

// The flags in their fixed order (read, create, write, mark, unmark, delete, post, unpost).
void copy_object_rights(const ObjectRights& rights, uint8_t (&flags)[8]);
ObjectRights object_rights_from_flags(const uint8_t (&flags)[8]);

// Right name as written -> granted ("Да"). Filled only from the configuration block.
using SystemRights = std::map<std::u16string, bool>;

struct ParsedRightsProfile {
  // Kind -> the rights that the kind's common block grants to every object of it.
  std::map<std::u16string, ObjectRights> common;
  // Kind, U+000A, metadata identifier -> the rights of that one object.
  std::map<std::u16string, ObjectRights> objects;
  bool ok = false;
  std::u16string error;
};

// The kind of a block's kind word ("Справочник" -> "catalog"); empty for an unknown word and for
// "Конфигурация". The word is trimmed first.
std::u16string resolve_rights_object_kind(const std::u16string& word);

// The metadata identifier that a block's object name stands for: digits only as they are;
// "Бухгалтерия.ПланСчетов.<id>" in an account block; otherwise "<kind word>.<id>" with a kind
// word of the block's own kind. False when no rule applies or no output is given.
bool normalize_rights_object_name(const std::u16string& kind, const std::u16string& name,
                                  std::u16string* identifier);

// True when the name is a key of the table and its flag is set.
bool rights_name_seen(const std::map<std::u16string, bool>& names, const std::u16string& name);

// Reads one block body (lines separated by line feeds). The kind is empty for the configuration
// block, where any right name is accepted. On success the flags go to rights and the right names
// with their values to system_rights (each when given); on failure the message goes to error.
bool parse_rights_entry(const std::u16string& kind, const std::u16string& body,
                        ObjectRights* rights, std::u16string* error, SystemRights* system_rights);

// The whole text; source is the label that begins every error message (the file's path). A given
// system-rights map is cleared first and, on success only, receives the configuration block's
// rights.
ParsedRightsProfile parse_rights_profile_text(const std::u16string& text,
                                              const std::u16string& source,
                                              SystemRights* system_rights);
ParsedRightsProfile parse_rights_profile(const std::u16string& text, const std::u16string& source);

// The name of a legacy right code 0 to 46 ("0x15" and the like for codes without a name of
// their own); empty past 46.
std::u16string_view legacy_right_name(uint32_t code);

}  // namespace pelmora77::application
