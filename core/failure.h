// The one failure record of the program: a stable code that callers branch on and a detail
// text for people, carried by a standard runtime error so that every existing
// `catch (const std::exception&)` still sees it and reads the same what() text as before.
//
// Promises:
//  - code() is the failure's stable code, kebab-case ("compound-document-truncated",
//    "system-call-failed"); configuration decoding keeps its snake_case codes ("stream_missing").
//    A code never changes with the wording of the detail, so tests and callers compare codes.
//  - detail() is the text the failure had before it carried a code ("invalid CFB chain",
//    "LockFileEx failed: 33"); it may be empty where the code is the whole message.
//  - what() is the detail, or the code when there is no detail, unless a family fixes one
//    sentence for all its codes (configuration decoding: "configuration materialization failed").
//  - system_error() is the operating system's error code of a failed system call, 0 otherwise.
// Copyable and cheap to move; safe to store in an exception_ptr and rethrow on another thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pelmora77 {

class Failure : public std::runtime_error {
 public:
  // what() is the detail when there is one, else the code.
  explicit Failure(std::string code, std::string detail = {});
  // A failed system call: what() is the detail, system_error() the system's code.
  Failure(std::string code, std::string detail, uint32_t system_error);

  const std::string& code() const noexcept { return code_; }
  const std::string& detail() const noexcept { return detail_; }
  uint32_t system_error() const noexcept { return system_error_; }

 protected:
  // For a family whose what() is one fixed sentence whatever the code.
  struct FixedWhat {
    const char* text;
  };
  Failure(FixedWhat what_text, std::string code, std::string detail);

 private:
  std::string code_;
  std::string detail_;
  uint32_t system_error_ = 0;
};

// The code of every failed system call whose caller reports it as a failure record.
inline constexpr const char* kSystemCallFailed = "system-call-failed";

// The record of a failed system call: code kSystemCallFailed, the given text as detail and what(),
// and the system's error code.
Failure system_call_failure(std::string detail, uint32_t system_error);

}  // namespace pelmora77
