// The accounting part of a document mutation: the operation as the caller edited it (its header
// values, its postings and the posting commands that produced them), and the records of the
// periodic movements a document writes. Plain value types, copied and moved member by member.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

// The operation header values by attribute name in UTF-8 ("СуммаОперации", "Содержание").
using OperationHeaderValues = std::map<std::string, value::V7Value>;

// One side of a posting: the account (an account reference) and the values of its subconto
// slots, in slot order (a slot the account does not keep is ignored).
struct PostingSide {
  value::V7Value account;
  std::array<value::V7Value, 3> subconto;
};

// One posting: its sides and its named values by the name the caller used ("Сумма",
// "Количество", "Валюта", "ВалСумма", "СодержаниеПроводки", "НомерЖурнала", "Разделитель",
// "Период", "Документ", "НомерСтрокиДокумента" and any other name, which must then be empty).
struct AccountingPosting {
  PostingSide debit;
  PostingSide credit;
  std::map<std::u16string, value::V7Value> values;
  bool complex = false;  // part of a complex posting, which the own writer refuses
};

struct OperationSnapshotFlags {
  bool header_changed = false;           // the header values were set
  bool operation_row_requested = false;  // write the operation row even without changes
  bool postings_changed = false;         // the postings were set
};

// The overlay form: a posting count and the postings it replaces by index; an index it does
// not replace reads the base form's posting.
struct OperationSnapshotOverlay {
  OperationSnapshotFlags flags;
  uint32_t posting_count = 0;
  std::map<uint32_t, AccountingPosting> postings;
};

namespace posting_command_action {
inline constexpr int32_t write_operation = 0;
inline constexpr int32_t append_postings = 1;
}  // namespace posting_command_action

struct PostingCommand {
  int32_t action = posting_command_action::write_operation;
  bool large = false;  // the command carries the whole posting set of the snapshot
  OperationHeaderValues header_values;
  std::vector<AccountingPosting> postings;
};

struct OperationSnapshot {
  OperationHeaderValues header_values;
  OperationSnapshotFlags flags;  // of the base form
  std::vector<AccountingPosting> postings;
  OperationSnapshotOverlay overlay;
  bool overlay_active = false;
  std::vector<PostingCommand> commands;

  const OperationSnapshotFlags& selected_flags() const {
    return overlay_active ? overlay.flags : flags;
  }
  uint32_t posting_count() const {
    return overlay_active ? overlay.posting_count : static_cast<uint32_t>(postings.size());
  }
  // The posting at the index as the selected form reads it. Throws std::out_of_range for an
  // index neither form holds.
  const AccountingPosting& posting(uint32_t index) const {
    if (overlay_active) {
      const auto found = overlay.postings.find(index);
      if (found != overlay.postings.end()) return found->second;
    }
    return postings.at(index);
  }
};

// One value of a periodic attribute that a document sets.
struct PeriodicMovement {
  std::u16string owner_identity;  // "dbf-id:" text of the object whose attribute is set
  field::LogicalFieldRef attribute;
  value::V7Value value;
  std::u16string own_date;  // "YYYY-MM-DD" or "YYYYMMDD"; empty: the document's date
  uint32_t line_number = 0;
};

// A header write of another document that a posting transaction would carry; the own writer
// accepts none outside a posting toggle.
struct DeferredHeaderWrite {
  std::u16string document_identity;
  std::u16string metadata_identity;
};

}  // namespace pelmora77::data
