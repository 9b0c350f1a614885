// The journal page engine: one page of the document journal 1SJOURN, of a journal with its
// member kinds or of the documents of one kind, in chronological order (DATE, TIME, IDDOC) or by
// a sort field, with the request's filters (document kind, period, journal fields, complex
// conditions on journal fields and on the documents' header attributes), search text, anchor,
// cursor and tail check.
//
// Promises: rows come through the CDX chronology tags "ACDATETIM" and "DOCTYPE" whenever the
// read allows it; a windowed read (window mode with a page size and both period bounds) is
// answered from the index or refused ("journal-index-unavailable"), never by reading the whole
// journal. read_journal_rows never throws: its failures are the page's code and message
// ("provider-error" with the exception's text for anything unexpected), and the plan text keeps
// the diagnostic pairs written before the failure. A read never changes stored data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/dbf/provider/provider_records.h"
#include "data/dbf/provider/provider_requests.h"
#include "storage/images/data_dictionary_map.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;

// What a window read remembers of one window: the files it saw, its total and the saved
// chronological order of a non-windowed read.
struct JournalWindowEntry {
  uint64_t dbf_size = 0;
  uint64_t cdx_size = 0;
  int64_t dbf_write_time = 0;
  int64_t cdx_write_time = 0;
  std::vector<uint32_t> saved_order;  // row indexes, chronological
  uint64_t saved_count = 0;
  uint32_t physical_record_count = 0;
  bool valid = false;
  uint64_t total = 0;
  bool total_is_estimate = false;
};

// What the reads keep of the files themselves between pages (journal_page.cpp): the decoded
// headers of 1SJOURN, its CDX tags and the document tables, and blocks of journal records; all
// dropped as soon as a file's size, write time or identity moved.
struct JournalReadMemo;

// The provider's windows by window key; used from the provider's thread only.
struct JournalWindowCache {
  std::unordered_map<std::u16string, JournalWindowEntry> entries;
  std::shared_ptr<JournalReadMemo> memo;
};

// "YYYYMMDD" of a period text ("YYYY-MM-DD ...", "YYYYMMDD" or "DD.MM.YYYY"); none when the text
// is no valid day.
std::optional<std::string> journal_period_day(const std::u16string& text);
// The chronology key that ends a period: DTOS of the day after the end day (Gregorian); none for
// an invalid day or a day after which the calendar ends (31.12.9999).
std::optional<std::string> journal_upper_period_key(const std::u16string& end_text);

// The row engine. `record_numbers`, when given, are the 0-based rows to read instead of a seek
// (the filter window's batches); `candidate_kinds` are the decimal kinds a document candidate
// read keeps.
void read_journal_rows(DataPage& page, const DataDictionaryMap& dictionary,
                       const std::u16string& journal_path, const JournalPageRequest& request,
                       const DataPlan& plan, bool dictionary_confirmed,
                       const application::ApplicationModel* model, const BindingRegistry* bindings,
                       JournalWindowCache* cache,
                       const std::vector<std::u16string>* candidate_kinds,
                       const std::vector<uint32_t>* record_numbers);

}  // namespace pelmora77::data
