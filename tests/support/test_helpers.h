// Small helpers that tests of every folder share: the message or failure record a call fails with,
// a path as UTF-16 text, bytes as text and back, and where committed samples are.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"

namespace pelmora77::test {

// The message of the standard exception that call throws, or an empty text when it returns.
template <typename Call>
std::string error_of(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "";
}

// A failed system call as its failure record shows it, code and system error ("system-call-failed
// 33" for a lock refused elsewhere); the message of any other exception; an empty text when the
// call returns.
template <typename Call>
std::string system_failure_of(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const Failure& failure) {
    return failure.code() + " " + std::to_string(failure.system_error());
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "";
}

// A path as the UTF-16 text that the system's own interfaces take.
std::u16string wide(const std::filesystem::path& path);

// Bytes as text and text as bytes, one char for one byte.
std::string text(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> bytes(const std::string& text);

// The tests/ folder of the source tree, where committed samples live (storage/dbf/data/...).
std::filesystem::path source_folder();

// The whole content of a file as bytes.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path);

}  // namespace pelmora77::test
