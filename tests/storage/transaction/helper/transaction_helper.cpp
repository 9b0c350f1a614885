// Test helper program for the file-transaction tests that need a second process:
//   commit <root> <durable|logical> <stop-step>   commits the crash fixture's change and ends
//                                                  itself (TerminateProcess / SIGKILL) when the
//                                                  commit reaches step number stop-step (1-based;
//                                                  0 never stops); exit 0 when the commit finished
//   append <root> <file> <count> <byte>            count transactions, each appending the byte
//   read-hold <root> <marker> <release>            holds a read lock until release exists
//   write-hold <root> <file> <marker> <release>    holds a writer transaction until release exists
//   rewrite <table> <field> <value> <stop-step>    rewrites field of record 0 of the DBF table
//                                                  through a temporary file, ending itself at the
//                                                  stop step as commit does; exit 0 when written
// The stop step is reached through the commit step observer that only this program installs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/text_conversion.h"
#include "storage/dbf/dbf_record_update.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/write_lock.h"
#include "tests/storage/transaction/helper/crash_fixture.h"

namespace db = pelmora77::database;
namespace fixture = pelmora77::test::crash_fixture;
using pelmora77::platform::utf8_to_utf16;

namespace {

std::atomic<long> steps_left{0};

void stop_at_step(const char* /*step*/) {
  if (steps_left.fetch_sub(1) == 1) pelmora77::platform::terminate_current_process();
}

std::u16string in_root(const std::string& root, const char* name) {
  return utf8_to_utf16((std::filesystem::path(root) / name).string());
}

void touch(const std::string& path) { std::ofstream(path).put('1'); }

void wait_for(const std::string& path) {
  while (!std::filesystem::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int run_commit(const std::string& root, const std::string& mode, long stop_step) {
  const std::u16string wide_root = utf8_to_utf16(root);
  db::FileTransaction transaction(
      wide_root, fixture::selected_files(wide_root),
      mode == "durable" ? db::CommitMode::durable : db::CommitMode::logical, db::LockMode::shared);
  fixture::stage_change(transaction, wide_root);
  if (stop_step > 0) {
    steps_left = stop_step;
    db::set_commit_step_observer(stop_at_step);
  }
  transaction.commit();
  db::set_commit_step_observer(nullptr);
  return 0;
}

int run_rewrite(const std::string& table, const std::string& field, const std::string& value,
                long stop_step) {
  if (stop_step > 0) {
    steps_left = stop_step;
    db::set_commit_step_observer(stop_at_step);
  }
  const db::DbfWriteResult result =
      db::write_dbf_records(std::filesystem::path(utf8_to_utf16(table)), 0, {{field, value}});
  db::set_commit_step_observer(nullptr);
  if (result.ok) return 0;
  std::fprintf(stderr, "%s: %s\n", result.code.c_str(), result.message.c_str());
  return 4;
}

int run_append(const std::string& root, const std::string& file, int count, char byte) {
  db::set_lease_timeout_ms(60000);
  const std::u16string target = in_root(root, file.c_str());
  for (int i = 0; i < count; ++i) {
    db::FileTransaction transaction(utf8_to_utf16(root), {target}, db::CommitMode::durable,
                                    db::LockMode::shared);
    std::vector<uint8_t> bytes = transaction.read_file(target);
    bytes.push_back(static_cast<uint8_t>(byte));
    transaction.stage_image(target, bytes);
    transaction.commit();
  }
  return 0;
}

int run_read_hold(const std::string& root, const std::string& marker, const std::string& release) {
  auto lock = db::acquire_read_coordination_lock(utf8_to_utf16(root));
  touch(marker);
  wait_for(release);
  return 0;
}

int run_write_hold(const std::string& root, const std::string& file, const std::string& marker,
                   const std::string& release) {
  db::FileTransaction transaction(utf8_to_utf16(root), {in_root(root, file.c_str())},
                                  db::CommitMode::durable, db::LockMode::shared);
  touch(marker);
  wait_for(release);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "commit")
      return run_commit(args[1], args[2], std::atol(args[3].c_str()));
    if (args.size() == 5 && args[0] == "append") {
      return run_append(args[1], args[2], std::atoi(args[3].c_str()),
                        args[4].empty() ? 'x' : args[4][0]);
    }
    if (args.size() == 4 && args[0] == "read-hold") return run_read_hold(args[1], args[2], args[3]);
    if (args.size() == 5 && args[0] == "rewrite")
      return run_rewrite(args[1], args[2], args[3], std::atol(args[4].c_str()));
    if (args.size() == 5 && args[0] == "write-hold")
      return run_write_hold(args[1], args[2], args[3], args[4]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    // The appending writers run two at a time under the test's eye: the test shows the reason
    // of a failed one from this file, whatever became of the helper's own error output.
    if (args.size() == 5 && args[0] == "append") {
      std::ofstream(std::filesystem::path(utf8_to_utf16(args[1])) /
                    ("append-" + args[4] + ".error"))
          << failure.what() << "\n";
    }
    return 3;
  }
  std::fprintf(stderr, "usage: see the comment at the top of transaction_helper.cpp\n");
  return 2;
}
