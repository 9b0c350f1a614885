// A module text prepared once for the source interpreter: logical statements with canonical
// keywords, the procedure, export and entry tables, the module variables with their arrays, the
// module variables each procedure may touch (directly or through its calls), the expressions of
// every statement tokenized and parsed, and each method's local names and labels.
//
// Promises: preparation never fails (malformed text is rejected later, when it runs); a prepared
// module is shared read-only through shared pointers, except for the run-time plans the executor
// fills in lazily on the thread that owns the module; the per-thread cache keeps at most 8
// modules and 8 MiB of estimated bytes, dropping the oldest first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "language/source/expression_tree.h"
#include "language/source/lexer.h"

namespace pelmora77::module {

inline constexpr uint32_t kModuleByteBudget = 0x800000;
inline constexpr size_t kPreparedModuleCacheEntries = 8;

// The tokens of one expression text and, when it parses, its tree.
struct CachedExpression {
  std::string text;
  std::vector<SourceToken> tokens;
  std::optional<ExpressionTree> tree;
  TreeBuildFailure failure;
};
using SharedExpression = std::shared_ptr<const CachedExpression>;
SharedExpression make_cached_expression(std::string_view text);

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using ExpressionCache =
    std::unordered_map<std::string, SharedExpression, StringHash, std::equal_to<>>;

struct LabelPlace {
  uint32_t statement = 0;
  int32_t if_depth = 0;
  int32_t loop_depth = 0;
  int32_t try_depth = 0;
};

namespace label_error {
inline constexpr uint8_t none = 0;
inline constexpr uint8_t invalid = 1;
inline constexpr uint8_t duplicate = 2;
}  // namespace label_error

// The bytes one method's metadata may hold, shared by the scans that fill its tables: a charge
// of n bytes succeeds while n fits in what is left, else the budget is marked exhausted.
struct MethodMetadataBudget {
  uint32_t limit = 0;
  uint32_t used = 0;
  bool exhausted = false;

  bool charge(uint32_t bytes) {
    if (bytes <= limit && used <= limit - bytes) {
      used += bytes;
      return true;
    }
    exhausted = true;
    return false;
  }
  // Gives bytes back; never below zero.
  void give_back(uint32_t bytes) { used = bytes > used ? 0 : used - bytes; }
};

struct MethodMetadata {
  uint32_t header = 0;
  // Made by the first scan with the limit it is given; the second scan charges the same one.
  std::shared_ptr<MethodMetadataBudget> budget;
  std::unordered_set<std::string> local_names;
  std::unordered_map<std::string, LabelPlace> labels;
  uint8_t label_error_kind = label_error::none;
  uint32_t label_error_statement = 0;  // statement index + 1
  bool unusable = false;
};

// Fills the record from the body after `header`; stops at the method's end keyword. Names are
// charged to the record's budget (made with `byte_limit` when the record has none yet); a name
// that does not fit marks the record unusable and ends the scan.
void collect_method_locals(const std::vector<std::string>& statements, size_t header,
                           bool is_function, MethodMetadata& record, uint32_t byte_limit);
void collect_method_labels(const std::vector<std::string>& statements, size_t header,
                           bool is_function, MethodMetadata& record, uint32_t byte_limit);

struct ModuleArray {
  std::string name;
  int32_t first = 0;  // slot of «имя[0]» (in a footprint: position in its slot list)
  int32_t count = 0;
};

struct ProcedureFootprint {
  std::vector<std::string> slots;
  std::vector<ModuleArray> arrays;
};

// Member calls and property writes of built-in objects that the interpreter can call as linked
// calls (a line of the linked method table, found once when the module is prepared).
struct LinkedCallRecord {
  const CachedExpression* expression = nullptr;  // the token list of the call site
  uint32_t token_index = 0;                      // of the member name
  uint32_t owner_kind = 0;
  uint32_t member_id = 0;
  int32_t argument_count = 0;
};
struct PropertyWriteRecord {
  uint32_t statement = 0;  // statement index of the assignment
  uint32_t owner_kind = 0;
  uint32_t member_id = 0;
};
struct LinkedCallIndex {
  std::vector<LinkedCallRecord> calls;      // sorted by (expression, token index)
  std::vector<PropertyWriteRecord> writes;  // sorted by statement
  uint32_t bytes = 0;
};

struct ExecutionPlans;  // the executor's lazily built statement plans

struct PreparedTextModule {
  std::string source_text;
  std::string body_text;
  std::string initialization_name;
  std::string source_digest;
  std::vector<std::string> statements;
  // The number errors give for each statement: the statement's place in the text as written,
  // before one-line block headers were set apart from the statements after them (empty when
  // none were: then a statement's number is its index + 1).
  std::vector<uint32_t> statement_numbers;
  std::map<std::string, uint32_t> procedures;  // folded name -> header statement index
  std::unordered_set<std::string> exports;
  std::unordered_map<std::string, uint32_t> entry_points;
  std::vector<std::string> module_variable_slots;
  std::vector<ModuleArray> arrays;
  std::vector<std::shared_ptr<const ProcedureFootprint>> footprints;
  std::unordered_map<std::string, std::shared_ptr<const ProcedureFootprint>> footprint_index;
  ExpressionCache token_cache;
  uint32_t token_cache_bytes = 0;
  LinkedCallIndex linked_calls;
  std::vector<MethodMetadata> method_metadata;  // in header order
  uint32_t methods_skipped = 0;
  uint32_t estimated_bytes = 0;

  mutable std::shared_ptr<ExecutionPlans> plans;

  const MethodMetadata* metadata_for(uint32_t header) const;
  int32_t statement_number(size_t index) const {
    return static_cast<int32_t>(index < statement_numbers.size() ? statement_numbers[index]
                                                                 : index + 1);
  }
};

using SharedPreparedModule = std::shared_ptr<const PreparedTextModule>;

SharedPreparedModule prepare_text_module(std::string_view text,
                                         const std::optional<std::string_view>& body = {});
void pretokenize_statements(const std::vector<std::string>& statements, ExpressionCache& cache,
                            uint32_t& used_bytes);
// Strongly connected components of the call graph and the sorted, transitive uses of each.
struct FootprintComponents {
  std::vector<int32_t> component_of;
  std::vector<std::vector<int32_t>> uses;
};
FootprintComponents compute_procedure_footprints(const std::vector<std::vector<int32_t>>& calls,
                                                 const std::vector<std::vector<int32_t>>& uses);
// Fills `index` from the cached token lists (member calls "Имя.Член(...)") and the statements
// (assignments "Имя.Член = ..."), looking each (receiver name, member) pair up in the linked
// method table; builds nothing when `used_bytes` reach the module budget or the index would not
// fit in what remains after the token cache and `extra_bytes`.
void build_linked_call_index(const ExpressionCache& token_cache, uint32_t token_cache_bytes,
                             const std::vector<std::string>& statements, uint32_t used_bytes,
                             uint32_t extra_bytes, LinkedCallIndex& index);
// The property-write record of a statement, or null.
const PropertyWriteRecord* find_property_write_record(const LinkedCallIndex& index,
                                                      uint32_t statement);
// The record of a member call at `token_index` of `expression`, or null.
const LinkedCallRecord* find_linked_call_record(const LinkedCallIndex& index,
                                                const CachedExpression* expression,
                                                uint32_t token_index);

// Whether a procedure header ends with the word "Далее" (a forward declaration, no body).
bool is_forward_header(std::string_view statement);

// Entries of the calling thread's cache (for tests).
size_t prepared_module_cache_size();
void clear_prepared_module_cache();

}  // namespace pelmora77::module
