// The self-contained form in which a language value is kept or written out: the value itself
// and, for a value list, its items, for a value table, its columns and rows, all held in the
// record so that it refers to nothing that lives in the run time.
//
// Promises: plain records without virtual operations; copies copy everything except an item's
// nested record, which is shared (it is never changed after it is built).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"

namespace pelmora77::module {

struct SavedValue {
  struct ListItem {
    value::V7Value value;
    std::string caption;  // UTF-8
    bool mark = false;
    std::shared_ptr<const SavedValue> nested;  // the whole list or table an item value holds
  };

  struct Column {
    std::string name;       // UTF-8
    std::string caption;    // UTF-8
    std::string type_name;  // UTF-8
    int64_t length = 0;
    int64_t precision = 0;
    int64_t width = 0;
    bool visible = true;
    value::V7Value type_value;
  };

  value::V7Value value;  // kind 16 a value list, 17 a value table, any other a single value
  std::vector<ListItem> items;
  std::vector<Column> columns;
  std::vector<std::vector<SavedValue>> rows;
};

}  // namespace pelmora77::module
