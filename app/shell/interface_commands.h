// The table of interface commands of a session: every command text that the configuration's menus
// carry gets a menu id once (30000 + its place in the table), a kind (journal, task, external
// report or processing file, chart of accounts, metadata command) and, when it cannot run, the
// sentence that tells the user why. The metadata navigator entries that commands resolve to are
// built here too.
//
// Promises:
//  - bind_interface_command finds an existing entry by its exact text, so a command keeps its id
//    for the whole session; the table never holds more than 15,000 entries (ids 30000..44999)
//    and a full table answers null.
//  - Availability and refusal reasons are fixed when an entry is made.
//  - Nothing here throws or touches windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/launcher/state/session_interface.h"

namespace pelmora77 {

class State;

// Shell command ids of the accounting journals.
inline constexpr int32_t kOperationJournalCommand = 45016;
inline constexpr int32_t kPostingJournalCommand = 45017;

// "catalog" for "Справочник" or "Справочники", "document", "journal", "report", "processing"
// likewise; empty for any other word (compared exactly).
std::u16string canonical_kind_of_command(std::u16string_view word);

// The text after the last ".", cut at the first of ':', '(', ';', CR, LF and trimmed.
std::u16string action_word_of_command(std::u16string_view command);

// The navigator entries of the state's model: catalogs, documents (to open and to enter),
// journals, reports and processings, in model order; empty without a model.
std::vector<NavigatorEntry> build_metadata_navigator_entries(const State& state);

// The first navigator entry of the state that a "Kind.Name.Action" command names, or null.
const NavigatorEntry* find_navigator_entry_for_command(const State& state,
                                                       std::u16string_view command);

// The rights verdict alone for the operation (posting false) or posting (true) journal.
bool accounting_journal_allowed(const State& state, bool posting);
// The journal exists in the model and the session may view it.
bool accounting_journal_available(const State& state, bool posting);

// The entry of the command text, made and classified when it is new; null when the table is full.
InterfaceCommandBinding* bind_interface_command(State& state, std::u16string_view command);

// The entry of a navigator entry of the state (a "runtime:" command): enabled, with the entry's
// caption; null when the index is out of range or the table is full.
InterfaceCommandBinding* bind_navigator_command(State& state, size_t navigator_index);

// The entry with the menu id, or null.
const InterfaceCommandBinding* find_interface_command(const State& state, int32_t id);

}  // namespace pelmora77
