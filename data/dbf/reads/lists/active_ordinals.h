// The record numbers of a DBF table's live (not deleted) records, in file order, read in one pass
// over the file and kept in a process-wide cache validated by the file's size and last write time,
// so that paging an unchanged table scans it once per process.
//
// Promises: a list above 64 MiB is returned but not cached; the cache never holds more than
// 64 MiB of lists. Failures throw runtime errors: "cannot stat DBF active ordinal source",
// "DBF active ordinal header is invalid", "cannot open DBF active ordinal source", "cannot read
// DBF active ordinal record".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora77::data {

using ActiveOrdinals = std::shared_ptr<const std::vector<uint32_t>>;

ActiveOrdinals read_active_ordinals(const std::u16string& path);
// How many times a table was scanned (a diagnostic for the tests).
uint64_t active_ordinal_scans();

}  // namespace pelmora77::data
