// The metadata identities of a configuration being written out: the ledger that records every
// identifier once with its full name and refuses a second name for it (or a second identifier
// for a name), and the two lookup maps other writers resolve references through.
//
// Failures are configuration_materializer::Failure ("metadata_identity_invalid",
// "metadata_identity_conflict"). Nothing here keeps state between calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "metadata/materializer/objects/mms_records.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

struct IdentityLedger {
  std::map<uint32_t, std::u16string> by_id;
  std::map<std::u16string, uint32_t> by_name;
  std::vector<std::pair<uint32_t, std::u16string>> list;  // in the order of first recording

  void record_identity(const std::u16string& id_text, const std::u16string& full_name);
};

// A non-empty run of decimal digits whose value fits in 32 bits.
uint32_t parse_metadata_id(const std::u16string& id_text);
// "document", "catalog", ... from the first segment of the full name; "accounting-or-unknown".
std::u16string identity_class(const std::u16string& full_name);
// "Справочник", "Документ", "Журнал", "Отчет", "Обработка"; empty for any other kind.
std::u16string object_kind_word(const std::u16string& kind);

// Identifier text -> full name over the objects, constants, enumerations and the accounting
// rows; the first name given to an identifier wins.
std::map<std::u16string, std::u16string> build_identity_map(
    const application::ApplicationModel& model,
    const std::vector<application::MetadataObject>& objects, const AccountingSource& accounting);

// Numeric identifier -> full name over the model (objects with attributes and list forms,
// constants, enumerations, common document fields, accounting identities); identifiers that are
// not 32-bit decimal numbers are left out; the first name per number wins.
std::map<uint32_t, std::u16string> build_numeric_identity_map(
    const application::ApplicationModel& model);

}  // namespace pelmora77::configuration_materializer
