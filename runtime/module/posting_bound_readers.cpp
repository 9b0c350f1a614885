// The posting-bound column readers of compiled posting code.
#include "runtime/module/posting_bound_readers.h"

#include <utility>

namespace pelmora77::module {

namespace {

constexpr char kBoundEntryUnavailable[] = "posting-bound-entry-unavailable";

PostingBoundEntryResult bound_entry_of(RuntimeResponse response) {
  if (!response.handled) return make_posting_bound_entry_error(kBoundEntryUnavailable);
  if (!response.ok) return make_posting_bound_entry_error(std::move(response.code));
  return make_posting_bound_entry_value(std::move(response.value), std::nullopt);
}

}  // namespace

PostingBoundEntryResult read_posting_bound_column(ValueTableRuntime* storage,
                                                  const PostingColumnBinding& binding,
                                                  const std::vector<RuntimeValue>& arguments) {
  if (!storage || !binding.column) return make_posting_bound_entry_error(kBoundEntryUnavailable);
  if (arguments.empty()) return bound_entry_of(storage->read_bound_current(*binding.column));
  if (arguments.size() == 1)
    return bound_entry_of(storage->read_bound_row(*binding.column, arguments[0]));
  return make_posting_bound_entry_error("parameters-mismatch");
}

PostingBoundEntryResult total_posting_bound_column(ValueTableRuntime* storage,
                                                   const PostingColumnBinding& binding,
                                                   const std::vector<RuntimeValue>& arguments) {
  if (!arguments.empty()) return make_posting_bound_entry_error("parameters-mismatch");
  if (!storage || !binding.column) return make_posting_bound_entry_error(kBoundEntryUnavailable);
  return bound_entry_of(storage->bound_column_total(*binding.column));
}

}  // namespace pelmora77::module
