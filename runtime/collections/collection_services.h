// The records of the services a module context lends to its value tables and value lists: the
// selection dialog, a document's date and a catalog group's membership.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77::module {

struct SelectionDialogRequest {
  struct Header {
    std::string text;
    int64_t width = 0;  // 0: the default width
  };
  std::vector<Header> headers;
  std::vector<std::vector<RuntimeValue>> rows;  // one list of values per row, in header order
  std::vector<std::string> captions;            // one per row, for value lists
  std::string title;
  uint32_t initial_position = 0;  // 1-based, 0 none
  int64_t timeout_milliseconds = 0;
  bool has_timeout = false;
  int32_t mode = 0;  // 0 dialog, 1 pop-up menu, 2 compact dialog
  std::vector<bool> marks;
  bool has_marks = false;
};

struct SelectionDialogResult {
  bool ok = false;
  std::string text;       // "ok", or the failure's code
  int32_t status = 0;     // 1 chosen, 0 cancelled, -1 closed by the timeout
  uint32_t position = 0;  // 1-based; 0 unless chosen
  std::vector<bool> marks;
};

struct ValueTableDocumentChronology {
  bool is_document = false;
  bool ok = true;
  value::V7Date date;
  std::string error;
};
using ValueListDocumentChronology = ValueTableDocumentChronology;

struct ValueListGroupMembership {
  bool handled = false;
  bool ok = true;
  bool member = false;
  std::string error;
};

}  // namespace pelmora77::module
