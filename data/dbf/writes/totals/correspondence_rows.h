// Rows of the correspondence totals table: one row per date, debit account, credit account and
// the two flag texts, always of kind "1" and without a currency. A write looks a row up through
// an in-memory index of the table's keys that lives as long as the write, and appends a row when
// none is live.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

// The texts that identify a correspondence row (Windows-1251, as stored).
struct CorrespondenceRowKey {
  std::string_view date;
  std::string_view debit_account;
  std::string_view credit_account;
  std::string_view debit_flags;
  std::string_view credit_flags;
};

// DATE, ACCDTID, ACCKTID, CURRID (the empty currency), KIND ("1"), DTFLAGS and KTFLAGS, each as
// "<length>:<bytes>|".
std::string correspondence_key(const CorrespondenceRowKey& key);

// The first live row of every key, built on the first lookup.
struct CorrespondenceIndex {
  std::unordered_map<std::string, uint32_t> rows;
  bool built = false;
};

// Appends a row (a deleted row of this write reused first) with the key's texts, the empty
// currency, kind "1" and "0" in OB1, OB2 and OB3; stores it in the index when one is given.
// Throws "missing DBF field: <name>" and "prepared DBF field length mismatch".
uint32_t write_totals_rows(own_document_storage::Image& image, const CorrespondenceRowKey& key,
                           CorrespondenceIndex* index = nullptr);

// The live row of the key. An index entry whose row no longer matches is dropped and the table
// scanned; a miss in a built index is final when the table has CURRID and KIND.
std::optional<uint32_t> find_correspondence_row(own_document_storage::Image& image,
                                                const CorrespondenceRowKey& key,
                                                CorrespondenceIndex* index = nullptr);

}  // namespace pelmora77::data
