// The executor that document posting should use, named by the environment switch
// "PELMORA77_POSTING_EXECUTOR" and read anew on every call. A card's form context consults it:
// only the source-interpreter executor changes anything, and only while the state's
// form-behaviour flag is on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora77 {

enum class PostingExecutor : int32_t {
  automatic = 0,
  source = 1,
  compact = 2,
  linked = 3,
  bound_native = 4,
  prepared_batch = 5,
};

// The kind of a switch value (exact, case-sensitive); absent, empty or unknown is prepared_batch.
PostingExecutor classify_posting_executor(const std::optional<std::string>& value);

// The switch of the process environment, as narrow text.
PostingExecutor posting_executor_from_environment();

// The module execution mode of a card: 1 (the source interpreter) when the form-behaviour flag
// is on and the executor is the source one; otherwise the form description's own mode.
int32_t card_execution_mode(bool form_behaviour, PostingExecutor executor, int32_t form_mode);

}  // namespace pelmora77
