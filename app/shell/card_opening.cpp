// The outcome record of a card opening and the thread's chain of pending openings.
#include "app/shell/card_opening.h"

#include <utility>

namespace pelmora77 {
namespace {

thread_local PendingFormOpen* current_pending = nullptr;
thread_local uint32_t pending_count = 0;

}  // namespace

FormOpenResult::FormOpenResult(FormOpenResult&& other) noexcept { *this = std::move(other); }

FormOpenResult& FormOpenResult::operator=(FormOpenResult&& other) noexcept {
  status = other.status;
  window = other.window;
  code = std::move(other.code);
  other.code.clear();
  show_message = other.show_message;
  message = std::move(other.message);
  return *this;
}

PendingFormOpen::PendingFormOpen(data::ObjectKey key)
    : key_(std::move(key)), enclosing_(current_pending) {
  current_pending = this;
  ++pending_count;
}

PendingFormOpen::~PendingFormOpen() {
  current_pending = enclosing_;
  --pending_count;
}

PendingFormOpen* PendingFormOpen::current() { return current_pending; }
uint32_t PendingFormOpen::open_count() { return pending_count; }

bool pending_key_matches(const data::ObjectKey& pending, const data::ObjectKey& shown) {
  if (!pending.kind.empty() && pending.kind != shown.kind) return false;
  return pending.metadata_identity == shown.metadata_identity &&
         pending.object_identity == shown.object_identity;
}

void note_shown_card(const data::ObjectKey& key, void* window) {
  for (PendingFormOpen* scope = current_pending; scope != nullptr; scope = scope->enclosing_) {
    if (scope->shown_card_ || !pending_key_matches(scope->key_, key)) continue;
    scope->shown_card_ = ShownCard{key, window};
  }
}

}  // namespace pelmora77
