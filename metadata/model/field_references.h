// How forms and the property files of the source tree name fields and types, turned into the terms
// of a loaded model: a field written as (name, field id) of an object becomes a logical field
// reference, a dotted type designation such as "Справочник.Валюты" becomes a kind word and a
// metadata id. Also the attribute searches those resolutions share.
//
// Everything here only reads the model; nothing keeps state, reports a diagnostic or throws of its
// own. A name is compared with equal_folded, every id exactly.
#pragma once

#include <optional>
#include <string>

#include "core/value/applied/logical_field_ref.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

// What an attribute search compares with the given name or identifier.
enum class AttributeMatch {
  // The attribute's name, folded (and, for accounting attributes, its id when the given one is
  // a positive id).
  by_name,
  // The attribute's alternative names, folded: alias and title of an object's attribute; alias,
  // title and synonym of an accounting attribute.
  by_alias,
  // The attribute's id, exactly, when the given identifier is not empty and not negative.
  by_identifier,
};

// The single attribute of the accounts (the accounting part's account attributes) that matches;
// null when none matches or two different ones do. by_identifier is not used here.
const MetadataParameter* find_accounting_attribute(const ApplicationModel& model,
                                                   AttributeMatch mode, const std::u16string& name,
                                                   const std::u16string& identifier);

// Searches the object's attributes and, for a "document" or "journal" kind, the model's common
// document attributes afterwards. False when two different attributes match (ambiguous); true
// otherwise, with `found` the match or null when nothing matched.
bool find_object_attribute(const ApplicationModel& model, const MetadataObject& object,
                           const std::u16string& kind, AttributeMatch mode,
                           const std::u16string& name, const std::u16string& identifier,
                           const MetadataParameter*& found);

// The field of the object given by kind word ("catalog", "document", "journal", "report",
// "processing", "account", "accounting_operation_journal", "accounting_posting_journal") and
// metadata id, named by the field name as written and the field id as written (an attribute id or
// one of the fixed negative ids of the standard fields). Empty when no field is found.
std::optional<field::LogicalFieldRef> resolve_object_field(const ApplicationModel& model,
                                                           const std::u16string& kind,
                                                           const std::u16string& object_id,
                                                           const std::u16string& field_name,
                                                           const std::u16string& field_id);

// "Справочник.X", "Документ.X" and "Перечисление.X" give ("catalog" / "document" / "enumeration",
// the id of X); a designation under "Бухгалтерия" gives ("accounting", the id of the accounting
// identity written exactly so). False when either output is missing or nothing is found; the
// outputs are written only on success.
bool resolve_type_designation(const std::u16string& designation, const ApplicationModel& model,
                              std::u16string* kind, std::u16string* id);

}  // namespace pelmora77::application
