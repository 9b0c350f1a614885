// The thread flag that is set while the global module dispatches one of its exported
// procedures; the card member dispatcher reads it to know that module code, not the user,
// is acting.
#pragma once

namespace pelmora77 {

bool exported_global_dispatch_active();

// Sets the flag of the current thread for its lifetime and restores the previous value.
class ExportedGlobalDispatchScope {
 public:
  ExportedGlobalDispatchScope();
  ~ExportedGlobalDispatchScope();
  ExportedGlobalDispatchScope(const ExportedGlobalDispatchScope&) = delete;
  ExportedGlobalDispatchScope& operator=(const ExportedGlobalDispatchScope&) = delete;

 private:
  bool previous_;
};

}  // namespace pelmora77
