// Every piece of state of the storage library that outlives a call: what it is, where it lives,
// who uses it and how it goes back to its start. Tests that change any of it put it back with
// the reset named here, or with reset_storage_process_state() between cases.
//
// Process-wide:
// - open-file cache: the shared handles of data files with their whole-range locks, by path
//   (storage/transaction/write_lock.cpp, open_file_cache). Used by ExclusiveRangeLock, the
//   transaction and recovery. Reset: forget_cached_file for one path, reset_open_file_cache for
//   all.
// - lease time-out: how long the retry loop waits for a contended lease, 0 at start
//   (write_lock.cpp, lease_wait_ms). Used by retry_on_lock_contention. Reset:
//   set_lease_timeout_ms(0).
// - commit-step observer: the crash and fault tests' hook, null at start
//   (storage/transaction/commit_steps.cpp). Used by the commit. Reset:
//   set_commit_step_observer(nullptr).
// - journal sequence: the counter that makes each journal folder name unique in the process
//   (storage/transaction/file_transaction.cpp, journal_sequence). Never reset: it only ever
//   has to give a number not used yet.
// - ordered-rows cache: the last orders computed by row selection, by table and keys, checked
//   against the table's size and time (storage/dbf/row_selection.cpp, OrderedRowsCache).
//   Reset: reset_ordered_rows_cache.
// - equality-index cache: the equality indexes built in memory, by table and field, checked
//   against the table's and the CDX file's size and time (storage/dbf/equality_index.cpp,
//   EqualityIndexCache). Reset: reset_equality_index_cache.
// - memory budgets: the bytes every holder reserved from the 16 MiB and 64 MiB budgets of the
//   provider's caches (storage/images/storage_memory_reservation.cpp). Never reset: each holder
//   returns its share when it is destroyed, so the budgets are back at 0 once no certificate,
//   snapshot or other holder lives.
//
// - kept CDX files: the handles and tag headers of seeks outside a reader-cache scope, by path,
//   checked against the file's id, size and write time on every use
//   (storage/cdx/cdx_open_files.cpp). Reset: reset_cdx_open_files.
//
// Per thread (each owned by a scope that puts the previous value back when it ends, so no test
// needs to reset them):
// - CDX reader cache and current reader (storage/cdx/cdx_reader_cache.cpp): CdxReadStats,
//   CurrentCdxReaderScope.
// - read-coordination registry: the root locks a thread's readers hold, as weak references
//   (storage/transaction/read_coordination.cpp); entries lapse with their locks.
// - the provider action counters that storage adds to, and the trace context of its timing
//   scopes, live in core (core/telemetry/; see core/process_state.h).
#pragma once

namespace pelmora77::database {

// Closes every cached data file handle that no lock still uses. Only while no transaction,
// lock or lease of this process is alive.
void reset_open_file_cache();
void reset_ordered_rows_cache();
void reset_equality_index_cache();
void reset_cdx_open_files();

// Every process-wide piece above back to its start, the journal sequence excepted. Only while
// no transaction, lock or lease of this process is alive.
void reset_storage_process_state();

}  // namespace pelmora77::database
