// The definition of a document journal read from the source tree: its member documents, its
// columns (from the journal's declared attributes, with their sources from its structure file) and
// the common document attributes as general fields. The same record the metadata text gives.
//
// Never fails: what cannot be confirmed clears membership_resolved or a column's
// sources_resolved, which the loader reports as a partial definition.
#pragma once

#include <string>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_loader/object_structure_reader.h"

namespace pelmora77::application {

// `index_path` is the display path of the object list (locations of the records); `members`, when
// given, lists the documents that name each journal.
JournalDefinition read_src_journal_definition(source::SrcWorkspace& tree,
                                              const ApplicationModel& model,
                                              const MetadataObject& journal,
                                              const std::u16string& index_path,
                                              const JournalMembers* members);

}  // namespace pelmora77::application
