// What a list is before any row is read: the canonical kind word of a free-text list kind, the
// "data-map-v2" token naming the dictionary mapping a read relies on, and the fixed column schema
// of the chart-of-accounts list. The provider's list target and list schema operations are built
// on these (list_targets.cpp).
//
// Promises: pure functions of their arguments; nothing here throws for bad input or reads
// storage.
#pragma once

#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "data/dbf/provider/provider_records.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::database {
struct Field;
}

namespace pelmora77::data {

// "catalog", "document", "journal", "account" or "" for a kind text in any letter case, with
// white space, "_", "-" or "." anywhere in it.
std::u16string normalize_list_kind(const std::u16string& kind);

// "data-map-v2;kind=<kind>;id=<id>;dd=<confirmed|explicit>;identity=<available|missing>;
// fields=<none | route texts joined by ','>"; the identity field is "ID" for catalogs and
// "IDDOC" for every other kind.
std::u16string build_data_map_token(const std::vector<database::Field>& layout,
                                    const std::u16string& kind, const std::u16string& id,
                                    bool confirmed,
                                    const std::vector<field::LogicalFieldRef>& fields);

// "list-target-v2;kind=...;id=...;dd=..." or, for accounts, "account-list-target-v1;chart=...;
// dd=...".
std::u16string build_list_target_token(const std::u16string& kind, const std::u16string& id,
                                       bool confirmed);

// The nine fixed columns of the chart-of-accounts list, then one per declared account attribute;
// an attribute without identity or display text stops the list with "logical-field-unresolved".
ListSchema build_account_list_schema(const application::ApplicationModel* model);

}  // namespace pelmora77::data
