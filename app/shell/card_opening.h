// Opening the object card of a list's selected row: the outcome record that the list keeps for
// its status line, and the scope through which the card-showing code tells the opener which
// card it produced. Scopes form a chain per thread: a card opened inside a nested opening also
// fills every matching outer scope.
//
// Promises:
//  - A FormOpenResult starts with status 0, no window, code "form-open-failed" and no message;
//    moving it leaves the source's code empty.
//  - PendingFormOpen scopes end in reverse order of their start; the thread's chain and count
//    are restored by each end.
//  - note_shown_card fills only scopes whose slot is still empty and whose key matches (the
//    kind compared only when the scope's kind is not empty; type name and identity equal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/dbf/provider/provider_requests.h"

namespace pelmora77 {

struct FormOpenResult {
  int32_t status = 0;  // 0 nothing opened, 1 the card, 3 the form the configuration assigns
  void* window = nullptr;
  std::string code = "form-open-failed";
  bool show_message = false;
  std::u16string message;

  FormOpenResult() = default;
  FormOpenResult(FormOpenResult&& other) noexcept;
  FormOpenResult& operator=(FormOpenResult&& other) noexcept;
  FormOpenResult(const FormOpenResult&) = delete;
  FormOpenResult& operator=(const FormOpenResult&) = delete;
};

// The card that the card-showing code produced for a pending opening.
struct ShownCard {
  data::ObjectKey key;
  void* window = nullptr;
};

class PendingFormOpen {
 public:
  explicit PendingFormOpen(data::ObjectKey key);
  ~PendingFormOpen();
  PendingFormOpen(const PendingFormOpen&) = delete;
  PendingFormOpen& operator=(const PendingFormOpen&) = delete;

  const data::ObjectKey& key() const { return key_; }
  const std::optional<ShownCard>& shown_card() const { return shown_card_; }

  // The thread's current scope (top of the chain) and the number of open scopes.
  static PendingFormOpen* current();
  static uint32_t open_count();

 private:
  friend void note_shown_card(const data::ObjectKey& key, void* window);
  data::ObjectKey key_;
  std::optional<ShownCard> shown_card_;
  PendingFormOpen* enclosing_ = nullptr;
};

// Called by the card-showing code for every card it shows.
void note_shown_card(const data::ObjectKey& key, void* window);

// True when the scope's key asks for the shown card.
bool pending_key_matches(const data::ObjectKey& pending, const data::ObjectKey& shown);

}  // namespace pelmora77
