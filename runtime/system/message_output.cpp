// The runtime's message output: kept lines and the listener of the shell's panel.
#include "runtime/system/message_output.h"

#include <utility>

namespace pelmora77::module {

MessageWindowResult MessageOutput::post(const MessageWindowRequest& request) {
  Listener listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (request.clear)
      lines_.clear();
    else
      lines_.push_back(Line{request.text, request.kind});
    listener = listener_;
  }
  if (listener) listener(request);
  return MessageWindowResult{};
}

std::vector<MessageOutput::Line> MessageOutput::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void MessageOutput::set_listener(Listener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

std::function<MessageWindowResult(const MessageWindowRequest&)> MessageOutput::service(
    std::shared_ptr<MessageOutput> output) {
  return [output = std::move(output)](const MessageWindowRequest& request) {
    return output->post(request);
  };
}

}  // namespace pelmora77::module
