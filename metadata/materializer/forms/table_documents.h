// The table documents and the global module of a configuration file in the source tree: the
// global module text, the common worksheets of GlobalData, and the rule that replaces a form's
// table that the table-document reader cannot read for a known legacy reason by a short stub the
// runtime's loader recognises, so that the tree stays loadable.
//
// Promises:
//  - every failure is a configuration_materializer::Failure; a table the reader refuses is never
//    a failure of its own: it becomes a stub or is kept as stored;
//  - common worksheets are always kept exactly as stored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "metadata/md/md_stream_index.h"

namespace pelmora77::configuration_materializer {

struct CandidateSet;

// Stub variants: the first byte after the "PMTLOAD" signature.
inline constexpr uint8_t kTablePresentationPlaceholder = 0x00;
inline constexpr uint8_t kTableCurrencyHistoryReport = 0x01;
inline constexpr uint8_t kTableSectionStub = 0x02;

// ГлобальныйМодуль.1s from "TypedText/ModuleText_Number1/MD Programm text" (inflated, its bytes
// unchanged); nothing when the stream is absent or inflates to nothing.
void export_global_module(const StreamIndex& index, CandidateSet& candidates);

// Every worksheet under GlobalData (containers walked breadth first) as ОбщиеТаблицы\<name>.mxl.
void export_common_tables(const StreamIndex& index, CandidateSet& candidates);

// True when the table was replaced by a stub (bytes and transformation then say which);
// folder is the form's folder relative to the tree root ("\"-separated).
bool normalize_legacy_table(std::vector<uint8_t>& bytes, const std::u16string& folder,
                            const std::u16string& file_name, bool profile_names_table,
                            const std::u16string& module_text, std::u16string& transformation);

// A catalog's form whose dialog the form reader refuses only for having no elements.
bool is_catalog_form_without_elements(std::span<const uint8_t> dialog_bytes,
                                      const std::u16string& folder, const std::u16string& label);

}  // namespace pelmora77::configuration_materializer
