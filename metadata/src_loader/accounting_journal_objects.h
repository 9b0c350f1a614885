// The operation journal and the posting journal of the accounting part as metadata objects, so
// that list forms, rights and the name index treat them like the objects of the object list.
#pragma once

#include <string>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::application {

// Appends the operation journal (when the identity "Бухгалтерия.Операция.ФормаСписка" exists)
// and the posting journal (when `posting_forms` is not empty). Call once per load.
void add_accounting_journal_objects(ApplicationModel& model,
                                    const std::vector<FormEntry>& posting_forms,
                                    const std::u16string& authority,
                                    const std::u16string& designation_key);

}  // namespace pelmora77::application
