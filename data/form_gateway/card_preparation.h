// What the shell does around the gateway's records when it prepares a card or a list window: the
// default value of an attribute by its declared type, the empty reference of a catalog, document
// or account type, the periodic entries a catalog card needs before it is shown, and pending
// edits of table rows laid again over a freshly loaded page of rows.
//
// Promises: pure functions over their arguments; nothing throws for bad input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "data/form_gateway/form_gateway.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

// An attribute of a metadata object as a card prepares it.
struct CardAttribute {
  std::u16string identifier;  // the attribute's metadata identity: its fields and entries use it
  std::u16string name;
  int32_t type_code = 0;  // 0: resolved from type_text
  std::u16string type_text;
  std::u16string reference_kind;  // referenced kind word
  std::u16string reference_name;  // referenced metadata name
  // Recorded (kept as periodic entries of an element) when the first two are set and the third
  // is clear.
  std::array<bool, 3> record_flags{};
  bool for_elements = false;
  bool for_groups = false;

  bool recorded() const { return record_flags[0] && record_flags[1] && !record_flags[2]; }
};

// The card's view of a model attribute: a periodic attribute of the object itself (not of a
// table part) whose history documents do not write is recorded.
CardAttribute card_attribute_from(const MetadataParameter& parameter);

// The kind and metadata name a choice form asks for.
struct ChoiceHint {
  std::u16string kind;
  std::u16string metadata_name;
  bool present = false;
};

// The empty reference of "catalog", "document" or "account" `metadata_name`; none for another
// kind word or an empty name.
std::optional<value::V7Value> empty_reference_value(const std::u16string& kind,
                                                    const std::u16string& metadata_name);

// The value a new attribute starts with: the empty reference of its (or the hint's) type, else
// the plain default of its type code.
std::optional<value::V7Value> attribute_default_value(const CardAttribute& attribute,
                                                      const ChoiceHint& hint);

// The subconto-kind reference of the texts (object kind "subconto-kind", metadata "ВидСубконто"
// when not named); with empty texts the empty subconto-kind reference. None when it is not well
// formed for the value kind.
std::optional<value::Reference> make_subconto_kind_reference(
    std::u16string object_kind, std::u16string metadata, std::u16string type_detail,
    std::u16string logical, std::u16string storage, std::u16string type_scope, int32_t value_kind);

// Position of the first entry of standard field 5, or the end.
std::vector<FieldEntry>::const_iterator find_group_field(const std::vector<FieldEntry>& entries);
// Position of the first entry of the attribute field `identifier`, or the end.
std::vector<FieldEntry>::const_iterator find_attribute_field(const std::vector<FieldEntry>& entries,
                                                             const std::u16string& identifier);

// Adds the periodic entries a catalog card lacks: for each recorded attribute that applies to the
// element (groups: for_groups; elements: for_elements), passes the filter (when given: its names
// or identifiers only) and has no entry yet; its value is taken from the request's entries, the
// record's own entries, or the attribute's default. The stored variant acts only on a record with
// a storage identity, the new variant only on one without.
void prepare_stored_catalog_attributes(const MetadataObject& catalog,
                                       const ObjectSessionRecord& record,
                                       const std::vector<FieldEntry>& request_fields,
                                       const std::vector<std::u16string>* filter,
                                       object_runtime::CatalogObjectState& element);
void prepare_new_catalog_attributes(const MetadataObject& catalog,
                                    const ObjectSessionRecord& record,
                                    const std::vector<FieldEntry>& request_fields,
                                    const std::vector<std::u16string>* filter,
                                    object_runtime::CatalogObjectState& element);

// One pending edit of a table row: the row's key and the field's new value.
struct RowDraft {
  std::u16string row_key;
  FieldEntry edit;
};

// Lays each row's pending edits over it, in order: an edited field takes the whole new value, a
// field the row lacks is appended.
void overlay_row_drafts(std::vector<RowEntry>& rows, const std::vector<RowDraft>& drafts);

}  // namespace pelmora77::application
