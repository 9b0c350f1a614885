#include "app/launcher/legacy/exported_global_dispatch.h"

namespace pelmora77 {
namespace {

thread_local bool dispatch_active = false;

}  // namespace

bool exported_global_dispatch_active() { return dispatch_active; }

ExportedGlobalDispatchScope::ExportedGlobalDispatchScope() : previous_(dispatch_active) {
  dispatch_active = true;
}
ExportedGlobalDispatchScope::~ExportedGlobalDispatchScope() { dispatch_active = previous_; }

}  // namespace pelmora77
