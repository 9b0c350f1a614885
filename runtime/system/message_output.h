// The runtime's message output: where "Сообщить" and "ОчиститьОкноСообщений" of every module
// context of a session go when the creator of the context supplied no message window of its own.
// It keeps the lines of the session (with their message kinds) and hands each change to a
// listener, which the shell's message panel sets; without one the lines are only kept.
//
// Promises: thread-safe; the listener is called outside the lock, in the order of the changes of
// one thread; a listener may read the lines again.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/system/runtime_environment.h"

namespace pelmora77::module {

class MessageOutput {
 public:
  struct Line {
    std::string text;  // UTF-8
    uint8_t kind = 4;  // the marker's kind (see MessageWindowRequest)
  };
  using Listener = std::function<void(const MessageWindowRequest&)>;

  MessageWindowResult post(const MessageWindowRequest& request);
  std::vector<Line> lines() const;
  void set_listener(Listener listener);

  // The message window service over this output (it keeps the output alive).
  static std::function<MessageWindowResult(const MessageWindowRequest&)> service(
      std::shared_ptr<MessageOutput> output);

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  Listener listener_;
};

}  // namespace pelmora77::module
