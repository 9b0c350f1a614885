// The defaults of the provider's request records.
#include "data/dbf/provider/provider_requests.h"

namespace pelmora77::data {

void RecordSelectionRequest::init_head() {
  metadata_identity.clear();
  fields.clear();
  row_limit = -1;
}

RecordSelectionRequest reference_search_journal_request(std::u16string metadata_identity) {
  RecordSelectionRequest request;
  request.metadata_identity = std::move(metadata_identity);
  request.row_limit = 256;
  request.period_from = u"1900-01-01 00:00:00";
  request.period_to = u"2100-12-31 23:59:59";
  request.journal_membership = true;
  return request;
}

}  // namespace pelmora77::data
