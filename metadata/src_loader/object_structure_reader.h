// The structure file ("Структура.mdp") of a catalog, document, journal, report or processing of the
// source tree: the object's own properties, the properties of its declared attributes, a
// document's basis links and the form designations of catalogs and journals. Also the journal that
// a document's structure names, and the attachment of documents to journals after every object
// was read.
//
// The reader answers true or false and writes no message: its callers name the object. A missing
// or blank file is no failure. Each call changes only the object it is given, so several objects
// may be read at once from different threads, each with its own workspace.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_loader/src_identity_index.h"

namespace pelmora77::application {

// False when the file breaks its grammar (a restricted value, a repeated or malformed basis
// block, an attribute block given twice) or, with `strict`, when a declared attribute has no
// block or a length below its precision. `journal_name`, when given and the object is a document
// whose file was read, receives the journal that the file names.
bool read_object_structure(const SrcIdentityIndex& index, source::SrcWorkspace& tree,
                           MetadataObject& object, bool strict,
                           std::optional<std::u16string>* journal_name);

// The journal named by the first "Журнал документов:" line, without a leading "Журнал."; empty
// when there is none.
std::u16string read_document_journal_name(const std::u16string& text);

// Journal name -> ids of the documents that name it, in model order.
using JournalMembers = std::map<std::u16string, std::vector<std::u16string>>;

// Gives every document its journal: from `known` (document id -> journal name) or, for a
// document not there, from its structure file; sets journal_reference / journal_resolved and
// fills `members`.
void assign_documents_to_journals(JournalMembers& members, source::SrcWorkspace& tree,
                                  ApplicationModel& model,
                                  const std::map<std::u16string, std::u16string>& known);

// The journal name written in the document's structure file; empty when it cannot be read.
std::u16string read_document_journal_file(source::SrcWorkspace& tree,
                                          const MetadataObject& document);

}  // namespace pelmora77::application
