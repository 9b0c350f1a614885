// The reference functions' shared helpers: the rows of a reference search and the value table
// they are written into ("Объект", "Ссылка", "Комментарий"), and the split of a document
// position text.
#pragma once

#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "runtime/functions/conversions.h"
#include "runtime/system/runtime_environment.h"

namespace pelmora77::module {

// The search's out-arguments in rows of three; "reference-search-result-invalid" otherwise.
bool reference_search_rows(const RuntimeResponse& found,
                           std::vector<std::vector<RuntimeValue>>& rows, RuntimeResponse& failure);

// The rows into the value table the target names, through `value_list_writer`.
RuntimeResponse write_reference_table(const RuntimeLanguageServices& services,
                                      const RuntimeValue& target,
                                      const std::vector<std::vector<RuntimeValue>>& rows);

// "РазобратьПозициюДокумента": the readable text of a 32-character document position, with
// the date, hours, minutes, seconds and the named document written back.
RuntimeResponse split_document_position(const RuntimeLanguageServices& services,
                                        const ValueResolver& resolver,
                                        const RuntimeRequest& request);

}  // namespace pelmora77::module
