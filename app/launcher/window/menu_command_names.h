// Names that menus and journal views take out of the command texts of a configuration's menus:
// the object a command refers to ("Справочник.Товары(Выбор)" -> "Товары") and the object kind
// of a Russian kind word. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// The text after the last '.', cut at the first ':', '(', ';', CR or LF, without trailing white
// space; empty when the text has no '.'.
std::u16string menu_command_object_name(std::u16string_view command_text);

// "catalog", "document", "journal", "report" or "processing" for the singular or plural Russian
// kind word (compared exactly, letter case included); empty for any other word.
std::u16string metadata_kind_for_word(std::u16string_view word);

}  // namespace pelmora77
