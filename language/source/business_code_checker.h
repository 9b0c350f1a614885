// The business-code checker: proves, from a report form's module text alone, which single
// visible and enabled button only builds a table document and shows it (no storage writes, no
// saved settings, no outside processes, no questions, no printing, no closing of the form).
//
// It is a conservative text analysis of its own, with its own statement splitter and call
// parser. Every expression of an analysed procedure is examined (conditions, loop bounds,
// returned values, statements written after Тогда or Иначе, call arguments), so a call outside
// the allowed set is refused wherever it stands. Nothing here runs code or throws.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::module {

struct CheckerCandidate {
  int32_t control_id = 0;
  std::string control_name;
  std::string action;
  bool visible = false;
  bool enabled = false;
  bool push_button = false;
};

namespace verdict_kind {
inline constexpr int32_t proven = 0;
inline constexpr int32_t no_candidate = 1;
inline constexpr int32_t ambiguous = 2;
inline constexpr int32_t refused = 3;
}  // namespace verdict_kind

struct CheckerVerdict {
  int32_t kind = verdict_kind::no_candidate;
  int32_t control_id = 0;
  std::string code;
};

struct CheckerProcedure {
  std::vector<std::string> parameters;
  std::vector<std::string> defaults;
  std::vector<std::string> body;
};
using CheckerProcedures = std::map<std::string, CheckerProcedure>;

struct CheckerCall {
  std::string receiver;
  std::string name;
  std::vector<std::string> arguments;
};

CheckerVerdict analyse_module_effects(std::string_view module_text,
                                      const std::vector<CheckerCandidate>& candidates);
std::vector<std::string> split_checker_statements(std::string_view text);
CheckerProcedures parse_checker_procedures(std::string_view text);
bool parse_checker_call(std::string_view text, CheckerCall& call);
std::vector<std::string> split_checker_arguments(std::string_view text, bool& ok);
bool is_provable_argument(std::string_view text);
bool are_provable_arguments(const std::vector<std::string>& texts);

// The shell's switch of the checker: turning it off empties the list of entries it holds.
class BusinessCodeControlState {
 public:
  void set_enabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) entries_.clear();
  }
  bool enabled() const { return enabled_; }
  std::vector<std::string>& entries() { return entries_; }

 private:
  bool enabled_ = false;
  std::vector<std::string> entries_;
};

}  // namespace pelmora77::module
