// The periodic movements of a document: the values of periodic attributes (of catalog elements)
// that the document sets, kept in the constants table 1SCONST as dated rows that carry the
// document in DOCID, its time in TIME, the movement's running number in ACTNO and its line in
// LINENO. Every write of the document replaces all of its rows; a permanent deletion removes
// them (remove_only). The catalog writer's own periodic rows (DOCID blank) are left alone.
//
// Promises: works on the caller's image of 1SCONST only; throws std::runtime_error with a fixed
// text on any failure, after which the caller discards the image (nothing reaches the file).
#pragma once

#include <string>
#include <vector>

#include "data/dbf/writes/documents/operation_snapshot.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::data::own_document_storage {
struct Image;
}

namespace pelmora77::data {

// identity: the document's 9 identity bytes; date: "YYYYMMDD" or "YYYY-MM-DD..."; time: the
// journal row's 6-character TIME. Throws "periodic attribute document identity is invalid",
// "periodic attribute date is invalid", the 1SCONST layout check's texts and those of the value
// encoders ("periodic attribute storage type is unsupported: parameter=...", ...).
void write_document_periodic_rows(own_document_storage::Image& constants,
                                  const std::string& identity, const std::u16string& date,
                                  const std::string& time,
                                  const std::vector<PeriodicMovement>& movements, bool remove_only,
                                  const application::ApplicationModel& model,
                                  const std::u16string& base_directory);

}  // namespace pelmora77::data
