// The state of one value table and the small rules every value table member shares: the
// snapshot of columns, rows and navigation, its consistency check, the shape lease that tells a
// prepared column read whether the layout it was bound to still holds, the reading of integer
// arguments, column references and lists, column defaults and the conversion of a value to a
// column's type.
//
// Promises: a snapshot is a plain copyable value (copies share only the lease); none of the
// functions here throws for bad input or changes a table unless its name says so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77::module {

struct ValueTableSnapshot {
  struct ImageSettings {
    bool shown = false;
    int64_t first_index = 1;
    bool operator==(const ImageSettings&) const = default;
  };
  struct TotalsCacheEntry {
    uint64_t revision = 0;
    RuntimeValue total;
  };
  // Shared by the table and by every copy and bound read taken while it was current; the table
  // lets go of it (after clearing `valid`) when its columns change.
  struct ShapeLease {
    bool valid = true;
  };

  ValueTableSnapshot() = default;

  // Column lists: entry i describes column i.
  std::vector<std::string> identifiers;
  std::vector<std::string> identifier_texts;
  std::vector<std::string> captions;
  std::vector<int64_t> widths;
  std::vector<bool> visible;
  std::vector<uint32_t> display_order;  // empty: natural order
  std::vector<std::string> type_names;
  std::vector<int64_t> lengths;
  std::vector<int64_t> precisions;
  std::vector<std::string> formats;
  std::vector<int64_t> alignments;
  std::vector<ImageSettings> image_settings;
  int64_t fixed_rows = 0;
  int64_t fixed_columns = 0;
  std::vector<RuntimeValue> default_values;
  std::vector<std::vector<RuntimeValue>> rows;
  std::vector<uint64_t> row_ids;
  std::optional<uint32_t> current_row;
  std::optional<uint32_t> current_column;
  uint64_t content_revision = 0;
  uint64_t shape_generation = 1;
  std::shared_ptr<ShapeLease> shape_lease = std::make_shared<ShapeLease>();
  int64_t instance_identity = 0;
  std::map<uint32_t, TotalsCacheEntry> totals_cache;

  size_t column_count() const { return identifiers.size(); }
  size_t row_count() const { return rows.size(); }
  bool has_valid_current_row() const { return current_row && *current_row < rows.size(); }
};

// Every column list agrees with the identifiers, every row has one value per column, and the
// display order is empty or a permutation of the columns.
bool value_table_schema_is_valid(const ValueTableSnapshot& table);
// An empty display order becomes 0 .. n-1.
void value_table_materialize_order(ValueTableSnapshot& table);
// Outstanding leases become invalid, the generation grows and the table holds a new lease.
void value_table_change_shape(ValueTableSnapshot& table);

// A copy of valid UTF-8, else the empty text; no case folding (identifiers compare by bytes).
std::string valid_utf8_or_empty(std::string_view bytes);

// Tab, line feed, carriage return and space removed at both ends.
std::string trim_value_table_blanks(std::string_view text);
// An integer, the integer part (toward zero) of a number held as text, or a whole trimmed text
// read as a base-10 signed 64-bit integer. No range checks beyond 64 bits.
bool integer_from_value(const RuntimeValue& value, int64_t& out);
// An integer, or a number held as text without a fractional part.
std::optional<int64_t> exact_integer_from_value(const RuntimeValue& value);

// One column reference: an integer 1..n, a text of digits 1..n, or an identifier (exact bytes,
// first match).
std::optional<uint32_t> resolve_value_table_column(const RuntimeValue& value,
                                                   const ValueTableSnapshot& table);
std::optional<uint32_t> resolve_value_table_column_name(std::string_view name,
                                                        const ValueTableSnapshot& table);
// A column list: an integer, or a comma-separated text whose blank pieces are dropped.
std::optional<std::vector<std::string>> parse_value_table_column_list(const RuntimeValue& value);

// The empty value of a type named by text, as the module context knows it.
using TypeValueResolver = std::function<std::optional<RuntimeValue>(const RuntimeValue&)>;
// The default cell of a column of this type: 0 for "Число"/"number", the empty string for
// "Строка"/"string", the resolver's answer for other texts, else undefined.
RuntimeValue value_table_column_default(const RuntimeValue& type,
                                        const TypeValueResolver& resolver);
// What a cell of the column whose default is `column_default` stores for `value`; none when the
// value does not fit the column.
std::optional<RuntimeValue> convert_to_value_table_column(const RuntimeValue& value,
                                                          const RuntimeValue& column_default);

// The hash of one grouping cell; equal cells (as grouping compares them) hash equally.
uint32_t value_table_group_key_hash(const RuntimeValue& cell);

// The presentation of a resolved reference as UTF-8, when it is known, names the reference
// rather than repeating its identity, and (when `own` is given) belongs to the same reference.
std::optional<std::string> checked_reference_presentation(const value::V7Value* own,
                                                          const value::V7Value& resolved);

// A decimal text ("-", digits, "." and digits; no blanks) in normal form: no leading zeros, no
// trailing fraction zeros, an unsigned zero of scale 0.
bool parse_normal_decimal(std::string_view text, value::Decimal& out);

// A number value as an exact decimal; a value that is no number is 0.
std::optional<value::Decimal> decimal_from_number_value(const RuntimeValue& value);
// The decimal of a number cell: an integer or a number held as text; none otherwise.
std::optional<value::Decimal> decimal_of_number_cell(const RuntimeValue& value);
// A number value of the decimal: an integer when whole and within 64 bits, else a number text.
std::optional<RuntimeValue> number_value_of_decimal(const value::Decimal& number);

}  // namespace pelmora77::module
