// A parsed rights profile resolved against the configuration model, and the questions asked of it:
// the rights of one object by kind and identifier, the lookup in a form's rights table and the
// refusal of an operation that lacks its right. The resolved profile is the model's own
// RightsDefinition record, so that a profile bound while the model was loaded and one read later
// by the session answer in the same way.
//
// Promises:
//  - Blocks naming objects that the model does not know are dropped: no such object exists, so
//    nothing can be opened through them, and the object falls back to its kind's common rights.
//  - Nothing here throws or reads files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/rights/rights_profile.h"

namespace pelmora77::application {

// What an object key (kind, U+000A, identifier) may do, and the flags of every other key.
struct ObjectRightsTable {
  std::map<std::u16string, ObjectRights> rights;
  ObjectRights default_rights;
};

// The definition of a parsed profile (one with ok true): common entries first, in kind order, then
// one entry for every object block whose object the model knows (by identifier, else by its
// case-folded name; for "account" a chart of accounts, for "constant" a constant by name or id;
// a chart wins over a constant, a constant over an object). Entries carry the kind in subject,
// the object's identifier in target_id and its name in target_name; the definition's location is
// (source, 0).
RightsDefinition build_rights_definition(const ParsedRightsProfile& profile,
                                         const std::u16string& name, const std::u16string& source,
                                         const ApplicationModel& model);

// The entries of a profile's common blocks, in kind order (subject = the kind), at location.
void append_common_rights_entries(const ParsedRightsProfile& profile, const SrcLocation& location,
                                  std::vector<RightsEntry>& entries);

// The entry of one bound object block.
RightsEntry object_rights_entry(const std::u16string& kind, std::u16string target_id,
                                std::u16string target_name, const ObjectRights& rights,
                                const SrcLocation& location);

// The rights that a definition gives one object, named by its metadata name (as the gateways key
// it) or its identifier: its own entry when it has one, else its kind's common entry (the last of
// each kind wins), else none.
ObjectRights rights_in_definition(const RightsDefinition& definition, const std::u16string& kind,
                                  const std::u16string& identifier);

// The table's flags for (kind, identifier), or its default flags when the key is absent.
ObjectRights find_object_rights(const ObjectRightsTable& table, const std::u16string& kind,
                                const std::u16string& identifier);

inline constexpr char kAccessDeniedCode[] = "access-denied";
inline constexpr char16_t kAccessDeniedMessage[] = u"операция запрещена профилем прав";

// True when the operation is refused (allowed is false); then a given result gets the code
// "access-denied" in its record and the refusal text as its record's and its user's message.
// With allowed true the result is not touched.
template <class OperationResult>
bool check_operation_right(OperationResult* result, bool allowed) {
  if (allowed) return false;
  if (result != nullptr) {
    result->record.code = kAccessDeniedCode;
    result->record.message = kAccessDeniedMessage;
    result->message = kAccessDeniedMessage;
  }
  return true;
}

}  // namespace pelmora77::application
