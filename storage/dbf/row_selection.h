// Row selection over DBF tables: filtering and ordering the rows of a loaded table (the sorted
// order of a whole table is cached in memory and in ".ord" files while the file's size and write
// time stay the same), one-pass scans of a file with conditions, visits of given records (as CDX
// scans name them), and reads of the records whose field holds one of several values, whole or
// one window at a time. Damaged files and impossible record numbers fail with
// std::runtime_error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/dbf/dbf_table.h"

namespace pelmora77::database {

enum class ComparisonOp : int32_t {
  Equal = 0,
  NotEqual = 1,
  Less = 2,
  LessOrEqual = 3,
  Greater = 4,
  GreaterOrEqual = 5,
};

struct SelectionCondition {
  std::string field;
  ComparisonOp op = ComparisonOp::Equal;
  std::string literal;
};

struct OrderKey {
  std::string field;
  bool descending = false;
};

struct SelectionPlan {
  std::vector<SelectionCondition> conditions;
  std::vector<OrderKey> order;
};

using DbfRowVisitor =
    std::function<void(uint32_t record_number, const uint8_t* record, uint32_t record_length)>;

struct EqualityIndexResult {
  std::vector<uint32_t> rows;
  uint32_t record_count = 0;
  std::vector<bool> found;
};

struct EqualityWindow {
  Table table;
  std::vector<uint32_t> record_numbers;
  uint32_t total = 0;
  uint32_t scanned = 0;
  uint32_t record_count = 0;
};

std::vector<uint32_t> select_records(const Table& table, const SelectionPlan& plan);

TableSelection select_dbf_rows(const std::filesystem::path& path,
                               const std::vector<std::string>& projection,
                               const std::vector<SelectionCondition>& conditions);

uint32_t visit_dbf_rows(const std::filesystem::path& path, const Table& schema,
                        const std::vector<uint32_t>& record_numbers, const DbfRowVisitor& visitor,
                        bool allow_deleted);

TableSelection read_table_with_stats(const std::filesystem::path& path,
                                     const std::vector<std::string>& projection,
                                     const std::vector<uint32_t>& record_numbers,
                                     bool allow_deleted, int32_t raw_values);

EqualityIndexResult read_equality_index(const std::filesystem::path& path, const Table& schema,
                                        const std::string& field_name,
                                        const std::vector<std::string>& values, bool want_found);

EqualityWindow scan_equality_window(const std::filesystem::path& path,
                                    const std::vector<std::string>& projection,
                                    const std::string& field_name,
                                    const std::vector<std::string>& values,
                                    std::optional<uint32_t> start, std::optional<uint32_t> limit);

// Whether a compare_field_with_literal result satisfies the operator (unknown operators: always).
bool comparison_holds(ComparisonOp op, int comparison);

}  // namespace pelmora77::database
