// One constant value written into the base: the refusals that come before any file is touched,
// the 1SCONST image loaded, its rows changed by the constants writer (constant_writer.h), the
// image committed alone in one file transaction, and every constant source of the base told to
// read again. Called by the runtime's constant assignment and by the periodic history editor.
//
// Promises: never throws; nothing is committed unless every step succeeded; on success the next
// read of any constant source of the base folder in this process sees the new value.
#pragma once

#include <optional>
#include <string>

#include "core/value/dates/calendar_date.h"
#include "data/dbf/writes/constants/constant_storage.h"
#include "data/dbf/writes/mutation_records.h"

namespace pelmora77::data {

// What the caller's session says about the write: whether the calling thread runs a card open
// only for viewing, and whether its mutation context is complete (session, principal,
// correlation, idempotency key and a request sequence other than 0).
struct ConstantWriteAuthority {
  bool view_only = false;
  bool context_complete = false;
};

// Refusals in this order: "view-mode-write-forbidden"; "security-context-required" ("Для записи
// нужен контекст текущего сеанса"); "constant-definition-required" (no identifier);
// "constant-effective-date-required" (periodic without a date) or
// "constant-effective-date-not-supported" (plain with one); "constant-storage-identity-invalid";
// then the writer's codes. Any other failure is "constant-storage-write-failed" with its text.
void write_constant_value(ConstantWriteResult& result, const std::u16string& base_folder,
                          const ConstantEncodingContext& context,
                          const application::ConstantDefinition& constant,
                          const value::V7Value& value,
                          const std::optional<value::V7Date>& effective_date,
                          const ConstantWriteAuthority& authority);

}  // namespace pelmora77::data
