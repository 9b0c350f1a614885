// What the session keeps of the native worker: its client as the data provider's backend hooks,
// asked whether its process runs and closed when the session ends. The client itself is window
// code (app/startup/native_worker/win32/native_worker_client.h).
#pragma once

#include "data/dbf/provider/dbf_provider.h"

namespace pelmora77::native_worker {

class INativeWorkerSession : public data::IDataBackendHooks {
 public:
  virtual bool is_running() const = 0;
  // Ends the worker's session and its process; safe to call more than once.
  virtual void close() = 0;
};

}  // namespace pelmora77::native_worker
