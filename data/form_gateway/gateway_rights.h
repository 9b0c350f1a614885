// The rights table a gateway is made with: the user's rights for every catalog, document and
// chart of accounts of the model, keyed by kind and identifier and by kind and name, since a list
// target carries whichever of the two its caller named.
//
// Promises: the query is asked once per object with the object's identifier; keys absent from
// the table fall back to the given default; nothing throws for an empty model.
#pragma once

#include <functional>
#include <string>

#include "data/form_gateway/form_gateway.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

using ObjectRightsQuery =
    std::function<ObjectRights(const std::u16string& kind, const std::u16string& identifier)>;

ObjectRightsTable build_object_rights_table(const ApplicationModel& model,
                                            const ObjectRightsQuery& query,
                                            ObjectRights default_rights);

}  // namespace pelmora77::application
