// The applied value that every layer exchanges: value::V7Value with its value::Reference (one
// instance of an applied metadata object) and value::Presentation (its display texts).
//
// Promises to callers: both records are plain values (copied, moved and compared member by
// member, no virtual operations); a V7Value handed out as a shared pointer to const is never
// changed again; no operation declared here throws for bad input (only allocation failure
// propagates).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace pelmora77::value {

// Value kinds. Codes are stored in files and crossed between layers: never renumber.
namespace kind {
inline constexpr int32_t none = 0;  // freshly constructed record, no kind assigned yet
inline constexpr int32_t undefined = 1;
inline constexpr int32_t empty = 2;
inline constexpr int32_t scalar = 3;
inline constexpr int32_t string = 4;
inline constexpr int32_t date = 5;
inline constexpr int32_t number = 6;
inline constexpr int32_t boolean = 7;
inline constexpr int32_t catalog_reference = 8;
inline constexpr int32_t catalog_object = 9;
inline constexpr int32_t document_reference = 10;
inline constexpr int32_t document_object = 11;
inline constexpr int32_t enumeration = 12;
inline constexpr int32_t account_reference = 13;
inline constexpr int32_t subconto_kind = 14;
inline constexpr int32_t accounting_totals = 15;
inline constexpr int32_t value_list = 16;
inline constexpr int32_t value_table = 17;
inline constexpr int32_t query = 18;
inline constexpr int32_t text = 19;
inline constexpr int32_t table_document = 20;
inline constexpr int32_t external_component = 21;
inline constexpr int32_t composite_reference = 22;
inline constexpr int32_t accounting_operation = 23;
inline constexpr int32_t accounting_posting = 24;
inline constexpr int32_t periodic_attribute = 25;
inline constexpr int32_t table_section = 26;
inline constexpr int32_t account_chart = 27;
inline constexpr int32_t last = 27;
}  // namespace kind

// Identity modes of a reference.
namespace identity_mode {
inline constexpr int32_t none = 0;     // enumeration value by name, or the empty instance
inline constexpr int32_t storage = 1;  // identity in `storage`
inline constexpr int32_t numeric = 2;  // identity in `numeric_id` and `id_suffix`
}  // namespace identity_mode

struct Reference {
  std::u16string object_kind;  // "catalog", "document", "enumeration", "chart", "account", ...
  std::u16string metadata;     // name of the metadata object
  std::u16string type_detail;  // kept by an emptied reference; ignored by semantic equality
  std::u16string logical;      // value name of an enumeration value (kinds 12 and 13 only)
  std::u16string storage;      // storage identity of the instance
  std::u16string type_scope;   // kept by an emptied reference; required for documents
  bool empty = false;          // the empty instance of the type
  int32_t identity_mode = identity_mode::none;
  int32_t numeric_id = 0;
  std::array<uint8_t, 3> id_suffix{};  // completes numeric_id; always compared with it

  // Memberwise equality: every text (raw `storage` and `type_detail` included) and every flag.
  friend bool operator==(const Reference&, const Reference&) = default;

  // True when all six texts are empty, `empty` is false and the numeric parts are zero.
  bool is_default() const;
};

struct Presentation {
  std::u16string primary;
  std::u16string secondary;
  std::u16string tertiary;
  bool resolved = false;

  friend bool operator==(const Presentation&, const Presentation&) = default;

  // The text shown for the value: `primary`, or `secondary` when `primary` is empty.
  const std::u16string& display_text() const { return primary.empty() ? secondary : primary; }
};

struct V7Value {
  int32_t kind = kind::none;
  bool has_reference = false;  // `reference` carries a typed reference
  Reference reference;
  Presentation presentation;
  std::u16string text;             // payload of kinds 3, 4 and 19
  std::u16string number;           // canonical decimal text of kind 6
  std::u16string date;             // "YYYY-MM-DD hh:mm:ss" of kind 5, or empty
  bool boolean = false;            // payload of kind 7
  std::u16string object_identity;  // identity of a live run-time object

  // True when `has_reference` is set and the reference is well formed for `kind`.
  bool holds_well_formed_reference() const;

  // The plain text of the value: for reference-like values the enumeration value name (kind
  // 12) or the storage identity, empty for an empty reference; "1"/"0" for booleans; else the
  // number, date or text, whichever is present first.
  std::u16string scalar_text() const;
};

// A Value record shared between holders; never modified after creation.
using SharedV7Value = std::shared_ptr<const V7Value>;

// Token of a value kind ("undefined", "scalar", ...); "unsupported" outside 1..27.
const char* value_kind_name(int32_t value_kind);

// True for the reference kinds 8 to 14, 22 and 27.
bool is_reference_kind(int32_t value_kind);

// A value is reference-like when its kind is a reference kind or it carries a reference.
bool is_reference_like(const V7Value& value);

V7Value make_undefined_v7_value();
V7Value set_empty_v7_value();                              // kind 2 with a resolved presentation
SharedV7Value make_shared_v7_value(const V7Value& value);  // one allocation for value and count

// Sets the three presentation texts to `text` and marks the presentation resolved.
void set_presentation_text(V7Value& value, const std::u16string& text);

// Kind 5 gives `date`, kind 6 `number`, kind 7 "1" or "0", every other kind `text`.
std::u16string v7value_text(const V7Value& value);

}  // namespace pelmora77::value

namespace pelmora77 {
using value::v7value_text;
using value::value_kind_name;
}  // namespace pelmora77
