// The posting executor switch.
#include "app/startup/posting_executor.h"

#include <cstdlib>
#include <string_view>

namespace pelmora77 {

PostingExecutor classify_posting_executor(const std::optional<std::string>& value) {
  if (!value) return PostingExecutor::prepared_batch;
  const std::string_view text = *value;
  if (text == "source") return PostingExecutor::source;
  if (text == "compact") return PostingExecutor::compact;
  if (text == "linked") return PostingExecutor::linked;
  if (text == "automatic") return PostingExecutor::automatic;
  if (text == "prepared_batch") return PostingExecutor::prepared_batch;
  if (text == "bound_native" || text == "bound-native") return PostingExecutor::bound_native;
  return PostingExecutor::prepared_batch;
}

PostingExecutor posting_executor_from_environment() {
  const char* value = std::getenv("PELMORA77_POSTING_EXECUTOR");
  if (value == nullptr) return classify_posting_executor(std::nullopt);
  return classify_posting_executor(std::string(value));
}

int32_t card_execution_mode(bool form_behaviour, PostingExecutor executor, int32_t form_mode) {
  return form_behaviour && executor == PostingExecutor::source ? 1 : form_mode;
}

}  // namespace pelmora77
