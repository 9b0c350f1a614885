// The metadata texts of a configuration written out as a source tree: the identity list, one
// structure description per catalog, document, journal, report and processing, and the shared
// descriptions of constants, enumerations, common document fields, the configuration itself,
// numberers and selection graphs. Texts are wide strings with CR LF line ends; the candidate set
// turns them into Windows-1251 files.
//
// Rendering only reads the model. Failures are configuration_materializer::Failure records (the
// identity codes of metadata_identities.h, "md_catalog_owner_projection_incomplete",
// "md_catalog_edit_mode_invalid", "md_document_number_period_invalid",
// "md_primary_journal_unresolved", "md_journal_projection_incomplete").
#pragma once

#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "metadata/materializer/objects/mms_records.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

struct CandidateSet;

// One file of the metadata texts before it enters the candidate set; relpath uses "\"
// separators and its object name has passed canonical_basename.
struct MetadataTextFile {
  std::u16string relpath;
  std::u16string kind;
  std::u16string transformation;
  std::u16string text;
};

inline constexpr char16_t kMetadataSourceStream[] = u"Metadata/Main MetaData Stream";

// Every metadata text of the configuration, identity list first, in writing order.
std::vector<MetadataTextFile> plan_metadata_texts(
    const application::ApplicationModel& model,
    const std::vector<application::MetadataObject>& objects, const AccountingSource& accounting);

// Plans every metadata text into the candidate set (source stream "Metadata/Main MetaData
// Stream"); the failures of the plan, of canonical_basename and of the set pass through.
void export_metadata_texts(const application::ApplicationModel& model,
                           const std::vector<application::MetadataObject>& objects,
                           const AccountingSource& accounting, CandidateSet& candidates);

std::u16string describe_metadata_object(const application::MetadataObject& object,
                                        const application::ApplicationModel& model);

void write_attribute_section(std::u16string& out, const application::MetadataObject& object,
                             const application::ApplicationModel& model, bool table_part,
                             const std::u16string& title);

// One attribute block, `indent` tabs deep. The model, the subconto kind's settings and a
// constant's distribution area are optional.
void describe_attribute(std::u16string& out, const application::MetadataParameter& attribute,
                        int indent, bool feminine, const application::ApplicationModel* model,
                        const application::SubcontoKindDefinition* subconto_kind,
                        const std::u16string* migration_area);

std::u16string field_reference_text(const application::ApplicationModel& model,
                                    const field::LogicalFieldRef& field_ref);
std::u16string aggregate_type_text(const application::MetadataParameter& attribute,
                                   const application::ApplicationModel* model);
std::u16string type_name_text(const std::u16string& type_code);
std::u16string yes_no_text(bool flag);
std::u16string quote_text(const std::u16string& text);

const application::JournalDefinition* find_journal_definition(
    const application::ApplicationModel& model, const std::u16string& id);
const application::MetadataObject* find_object_by_kind_and_id(
    const application::ApplicationModel& model, const std::u16string& kind,
    const std::u16string& id);

}  // namespace pelmora77::configuration_materializer
