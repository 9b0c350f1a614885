// One stored accounting entry (a 1SENTRY row) added to or taken out of the accounting totals:
// its debit and credit sides move the totals rows of 1SBKTTL (kinds "1", "7", "4" with the sum,
// "3" and "9" with the quantity, in the entry's quarter and the later maintained quarters) and
// its sum the quarter's correspondence row of 1SBKTTLC. The postings writer takes old entries out
// and puts new ones in through this one path, and the posting toggle uses it both ways, so that
// what goes in is exactly what comes out. An entry dated after the maintained horizon moves
// nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "data/dbf/writes/totals/account_layouts.h"
#include "data/dbf/writes/totals/correspondence_rows.h"
#include "data/dbf/writes/totals/totals_index_batch.h"

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

struct EntryTotalsContext {
  EntryTotalsContext(own_document_storage::Image& entry_image,
                     own_document_storage::Image& totals_image,
                     own_document_storage::Image& correspondence_image,
                     own_document_storage::Image& system_image,
                     own_document_storage::Image& chart_image);

  own_document_storage::Image& entries;
  own_document_storage::Image& totals;
  own_document_storage::Image& correspondence;
  own_document_storage::Image& system;
  std::shared_ptr<const AccountLayouts> accounts;
  EntryCalendarCache calendars;
  CorrespondenceIndex correspondence_index;
};

// Adds the entry row's amounts as the row reads now (remove: their negation). Throws "old
// accounting entry account is missing", "invalid accounting total numeric field: <column>",
// "accounting total overflow: <column>" and the failures of the totals rows.
void apply_entry_row_totals(EntryTotalsContext& context, uint32_t row, bool remove);

}  // namespace pelmora77::data
