// The defaults of the provider's request records and the page reads' view of the selection
// request.
#include "data/dbf/provider/provider_requests.h"

#include <limits>

namespace pelmora77::data {

void RecordSelectionRequest::set_page_size(uint32_t size) {
  if (size == 0) {
    row_limit = -1;
  } else if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    row_limit = std::numeric_limits<int32_t>::max();
  } else {
    row_limit = static_cast<int32_t>(size);
  }
}

FilterCondition RecordSelectionRequest::filter() const {
  FilterCondition condition;
  if (filter_field) {
    condition.field = *filter_field;
    condition.has_field = true;
  }
  condition.comparison = filter_comparison.value_or(0);
  condition.value.plain = filter_text;
  if (filter_value) {
    condition.value.has_typed = true;
    condition.value.typed = *filter_value;
  }
  return condition;
}

void RecordSelectionRequest::set_filter(const FilterCondition& condition) {
  if (condition.has_field) {
    filter_field = condition.field;
  } else {
    filter_field.reset();
  }
  filter_text = condition.value.plain;
  if (condition.value.has_typed) {
    filter_value = condition.value.typed;
  } else {
    filter_value.reset();
  }
  if (condition.comparison != 0) {
    filter_comparison = condition.comparison;
  } else {
    filter_comparison.reset();
  }
}

void RecordSelectionRequest::init_head() {
  metadata_identity.clear();
  fields.clear();
  search_text.clear();
  filter_field.reset();
  filter_text.clear();
  filter_value.reset();
  and_conditions.clear();
  advanced_conditions.clear();
  periodic_date.clear();
  sort_field.reset();
  sort_descending = false;
  cursor.clear();
  row_limit = -1;
  start_position.reset();
  filter_comparison.reset();
  parent.reset();
  journal.reset();
  member_18.reset();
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
