// The original accounting rows of a document that a posting's file transaction keeps and checks:
// snapshots of the header, entry, third-image and system rows with the key scopes that locate
// the document's rows, the check of the original entries against the chart of accounts before
// they are replaced, the account record of a chart row, and the activity flag of entry rows
// (" " active, "*" inactive) switched together with the totals the entries feed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/images/accounting_totals_rows.h"
#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::data {

// One image whose rows belong to the aggregate's document.
struct AggregateKeyScope {
  std::u16string table_path;
  uint32_t row_count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint32_t document_id_offset = 0;  // of DOCID inside a record
  std::string document_identity;
  std::vector<uint32_t> rows;
};

struct AggregateOriginals {
  std::u16string scope;
  std::vector<RowSnapshot> snapshots;
  std::vector<AggregateKeyScope> key_scopes;  // the header image, then the entries image
};

// The rows of the document in each image of the aggregate.
struct AggregateRows {
  uint32_t header_row = 0;
  std::vector<uint32_t> entry_rows;
  std::vector<uint32_t> third_rows;
};

enum class SystemRowCapture { skip, include };

// The text naming an aggregate: both table paths and the document identity in hexadecimal.
std::u16string accounting_scope_text(const own_document_storage::Image& header,
                                     const own_document_storage::Image& entries,
                                     std::string_view document_identity);

// Snapshots the header row, the entry rows, the third image's rows and, when asked, row 0 of the
// system image, with the key scopes of the header and entries images. Throws
// "DBF row outside aggregate" for a row that is not committed, "missing DBF field: DOCID" and
// "1SSYSTEM is empty". third may be null when rows.third_rows is empty, system when skipped.
AggregateOriginals capture_aggregate_originals(
    own_document_storage::Image& header, own_document_storage::Image& entries,
    own_document_storage::Image* third, own_document_storage::Image* system,
    const AggregateRows& rows, SystemRowCapture system_row, std::string_view document_identity);

// The account of a chart-of-accounts row: ID trimmed, subconto kinds SC0..SC2 as stored, and
// the subconto object flags OSC0..OSC2 (texts 3..5, account_flags set for "1"). Throws
// "missing DBF field: <name>" and "invalid account subconto object flag" for a flag other than
// "0" or "1".
OwnedAccountSide read_account_record(own_document_storage::Image& chart, uint32_t row);

enum class EntryActivity { active, inactive };

struct OriginalEntryAccount {
  uint32_t chart_row = 0;
  OwnedAccountSide record;
};

struct OriginalEntriesCheck {
  bool selected_entries = false;
  std::unordered_map<std::string, OriginalEntryAccount> accounts;  // by trimmed identity
};

// Checks the document's original entries before they are replaced: every record has the entries
// image's width ("DBF record snapshot shape is invalid") and the document's DOCID ("transaction
// original validation failed"); the accounts (ACCDTID, ACCKTID; blank and "0" ignored) of the
// entries in the selected state must all be in the chart ("old accounting entry account is
// missing"), whose rows of those accounts must have the chart's width.
OriginalEntriesCheck check_original_entries(own_document_storage::Image& entries,
                                            own_document_storage::Image& chart,
                                            std::span<const RowSnapshot> originals,
                                            EntryActivity selected,
                                            std::string_view document_identity);

// The totals writer's adjustments for one entry row: its amounts added to or taken from the
// totals of its debit and credit sides.
class EntryTotalsAdjuster {
 public:
  virtual ~EntryTotalsAdjuster() = default;
  virtual void add_entry_totals(own_document_storage::Image& entries, uint32_t row) = 0;
  virtual void subtract_entry_totals(own_document_storage::Image& entries, uint32_t row) = 0;
};

enum class EntryFlagWrite { write, leave_rows };

// Brings each entry to the requested state: an inactive entry being activated has its totals
// added (ACTIVE becomes " "), an active one being deactivated has them subtracted (ACTIVE
// becomes "*"); an entry counts as active unless ACTIVE is exactly "*". Entries already in the
// state are left alone. leave_rows adjusts the totals only. Throws "missing DBF field: ACTIVE".
void set_entries_active(own_document_storage::Image& entries, std::span<const uint32_t> rows,
                        EntryActivity requested, EntryTotalsAdjuster& totals,
                        EntryFlagWrite flag_write = EntryFlagWrite::write);

// An entry as the postings writer prepared it: its row, both of its sides and whether its
// account keeps totals.
struct PreparedActivityEntry {
  uint32_t row = 0;
  PostingSideView debit;
  PostingSideView credit;
  bool account_keeps_totals = false;
};

// The totals writer's adjustment of one side of a prepared entry in the requested direction
// (added for active, taken away for inactive).
class PreparedEntryTotalsAdjuster {
 public:
  virtual ~PreparedEntryTotalsAdjuster() = default;
  virtual void adjust_side_totals(own_document_storage::Image& entries,
                                  const PreparedActivityEntry& entry, const PostingSideView& side,
                                  bool debit, EntryActivity requested) = 0;
};

// The batch form over prepared entries: an entry whose account keeps totals has both sides
// adjusted; ACTIVE (" " or "*") is written for every entry unless leave_rows, so that with
// leave_rows an entry whose account keeps no totals is not touched at all. Throws
// "missing DBF field: ACTIVE".
void set_entries_active(own_document_storage::Image& entries,
                        std::span<const PreparedActivityEntry> prepared, EntryActivity requested,
                        PreparedEntryTotalsAdjuster& totals,
                        EntryFlagWrite flag_write = EntryFlagWrite::write);

}  // namespace pelmora77::data
