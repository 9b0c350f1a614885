// Bringing journals left by crashed writers to an end before anybody writes or reads the root
// again: "prepared" journals are rolled back, "logical" ones redone, "committed" ones removed.
// A journal whose owner still holds its lease is never touched. A journal without a manifest
// died before any target was touched and is simply removed. Callers hold the lock-file bytes
// that keep every other recovery of the root out.
#pragma once

#include <string>

namespace pelmora77::database {

void recover_root_journals(const std::u16string& root, bool skip_live_journals);
void recover_transaction_journal(const std::u16string& root, const std::u16string& journal,
                                 bool skip_live_journals);
void remove_transaction_journal(const std::u16string& journal);

// Removes a file (gone already is fine; still there throws `message`). With flush, its folder
// is flushed after the removal, so a power loss cannot bring the file back once the journal
// that would remove it again is gone; a failed flush throws the platform's error.
void remove_if_present(const std::u16string& path, const char* message, bool flush = true);

// Recovers nothing; throws "transaction recovery required before read" when a journal is pending.
void require_no_pending_transactions(const std::u16string& root);

}  // namespace pelmora77::database
