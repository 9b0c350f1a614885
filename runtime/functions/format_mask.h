// Format masks of the legacy language: the prepared mask (decoded once per thread and text),
// the number mask and its presentation, the date presentation by mask, digit grouping, and the
// presentation of a value under a mask as Формат answers it.
//
// Promises: the mask cache is per thread (no lock), holds at most 64 masks of at most 256 bytes
// and hands out immutable shared masks that stay valid when the cache is emptied; failures are
// error responses with their own codes; nothing throws for bad input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_call.h"
#include "runtime/functions/spelling.h"

namespace pelmora77::module {

struct NumberFormatMask {
  bool zero_fill = false;
  bool blank_zero = false;
  bool dash_zero = false;
  uint32_t width = 0;
  uint32_t precision = 0;
  uint32_t scale_shift = 0;
  uint32_t decimal_separator = '.';
  uint32_t group_separator = 0;
};

struct PreparedFormatMask {
  bool valid = false;
  bool uses_spelling_tables = false;
  std::vector<uint32_t> code_points;
  std::optional<NumberFormatMask> number_mask;
};

std::shared_ptr<const PreparedFormatMask> prepare_format_mask(const char* bytes, size_t length);
// Masks the calling thread holds prepared now.
size_t format_mask_cache_size();

bool parse_number_format_mask(const std::vector<uint32_t>& code_points, size_t start,
                              NumberFormatMask& out);
bool format_number_by_mask(const value::Decimal& number, const NumberFormatMask& mask,
                           std::string& out);
std::string format_date_by_mask(const value::V7Date& date, const std::vector<uint32_t>& code_points,
                                size_t start, const SpellingTables& tables);
std::string group_digits(const std::string& digits, uint32_t separator);

// Формат on a prepared mask; `tables` matter only when the mask uses them.
// `resolver` (may be empty) gives the shared value of a value the bridge cannot restore.
RuntimeResponse format_by_prepared_mask(
    const RuntimeValue& value, const RuntimeValue& mask_value, const PreparedFormatMask& mask,
    const SpellingTables& tables,
    const std::function<value::SharedV7Value(const RuntimeValue&)>& resolver = {});

}  // namespace pelmora77::module
