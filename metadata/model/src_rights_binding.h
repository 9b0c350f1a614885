// The rights profiles of a source tree: every text file of its folder "Права" is parsed as a
// rights profile and stored in the model, its object blocks bound to the model's objects. The
// model loader calls bind_src_rights as its rights step, after the objects, charts of accounts
// and constants are in the model.
//
// Promises:
//  - Nothing is thrown. A folder that cannot be listed is reported like a bad profile: false,
//    rights_loaded false and a message, so the load goes on without rights and every later rights
//    question of a logged-in user is refused.
//  - A bad profile never stops the binding: the next file is read, the profiles read so far stay.
#pragma once

#include <string>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77::application {

// The folder of the rights profiles under the tree's root.
inline constexpr char16_t kSrcRightsFolder[] = u"Права";

// Reads every "*.txt" of the folder in ascending name order into model->rights and sets
// model->rights_loaded to the result. False without a model, and false with no error text and
// rights_loaded untouched when the folder is not a directory (the loader clears the flag then).
// Otherwise false when any profile was refused: a name that is empty or repeats an earlier one
// when case is folded, a failed read, a failed parse (its message goes to error), or an object
// named by something other than a metadata id that the model does not know ("<path>: объект прав
// не найден в application model: <name>"); error receives only the first message. A folder that
// cannot be listed gives "Src/Права: список профилей прав не прочитан: <code>".
bool bind_src_rights(source::SrcWorkspace& tree, ApplicationModel* model, std::u16string* error);

}  // namespace pelmora77::application
