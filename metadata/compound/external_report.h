// The reader of external report files (".ert"): a compound file whose root holds the report's
// metadata, its dialog form, its raw-deflated module, a table of contents, table-document pages
// ("Page.<n>") and an optional profile that names the main table. Every stream is read through
// the compound-file reader and bounded before it is read; every part is checked and decoded, and
// the one result carries the metadata as a part of the application model and the form with its
// module and pages, or a single failure code.
//
// Promises: open_external_report never throws; on failure the result holds a default form and
// model part (the form's status_text is the code) and nothing was written anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/forms/object_form.h"
#include "metadata/model/application_model.h"

namespace pelmora77 {
namespace form {

// One table-document page of an external report.
struct TablePage {
  std::u16string label;  // report path + "/" + stream name
  std::u16string title;  // declared title, or the stream name when that is empty
  uint64_t size = 0;
  bool is_main = false;
  std::vector<uint8_t> data;
};

}  // namespace form

namespace external_report {

// The form of a report: the parsed dialog completed with the module and the pages.
struct ExternalReportForm {
  form::ObjectFormDescription description;  // module_text filled on success
  std::u16string module_label;              // path + "/MD Programm text"
  std::u16string source_path;
  std::vector<form::TablePage> table_pages;
  // 0 no profile selection, 1 the named table matches no page or several, 2 the blank table,
  // 3 one page matched and is the main one.
  int32_t main_table_mode = 0;
  std::u16string status_text;  // the failure code on failure
};

struct ExternalReportResult {
  bool ok = false;
  std::u16string code;  // "ok" or an "external-report-..." code
  std::u16string path;  // canonical, or as given when it could not be made canonical
  ExternalReportForm form;
  application::ApplicationModel model;
};

inline constexpr uint64_t kMaxReportStream = 16777216;
inline constexpr uint64_t kMaxReportPages = 33554432;
inline constexpr uint64_t kMaxReportModule = 33554432;
inline constexpr size_t kMaxReportPageStreams = 256;
// The whole file is read into memory before it is parsed; every part it may hold is bounded
// above, so a larger file is refused as unreadable.
inline constexpr uint64_t kMaxReportFile = 268435456;

ExternalReportResult open_external_report(const std::u16string& path);

// A stream of the root; nothing when it is absent, not a stream or larger than max_size.
std::optional<std::vector<uint8_t>> read_stream(const compound_document::Document& storage,
                                                const std::u16string& name, uint64_t max_size);

// The root's streams named "Page." and more, in code-unit order; empty when more than 256.
std::vector<std::u16string> list_page_streams(const compound_document::Document& storage);

}  // namespace external_report
}  // namespace pelmora77
