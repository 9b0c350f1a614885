// SHA-256 through the operating system's provider (CNG on Windows, libcrypto elsewhere), for
// digests that name files and configurations. The two failure kinds are told apart because
// callers report a missing provider differently from a failed calculation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelmora77::platform {

enum class Sha256Status { ok, unavailable, failed };

Sha256Status sha256(const uint8_t* data, size_t size, std::array<uint8_t, 32>& digest);

// A digest fed piece by piece (files read in chunks). status() tells whether the provider
// opened; once a call fails, every later call fails too.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  Sha256Status status() const { return status_; }
  bool update(const uint8_t* data, size_t size);
  bool finish(std::array<uint8_t, 32>& digest);

 private:
  struct State;
  State* state_ = nullptr;
  Sha256Status status_ = Sha256Status::unavailable;
};

}  // namespace pelmora77::platform
