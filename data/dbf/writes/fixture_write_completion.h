// The last step of the provider's direct write of a fixture catalog row: on success the
// provider forgets what the write may have made stale and answers "ok" with the next revision;
// a failing write answers "write-error" with the failure's text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelmora77::data {

class DbfApplicationDataProvider;

struct FixtureWriteResult {
  std::u16string code;  // "ok" or "write-error"
  uint64_t revision = 0;
  std::u16string message;
  std::u16string detail;
};

// Runs the write; never lets an exception out.
FixtureWriteResult complete_fixture_write(DbfApplicationDataProvider& provider,
                                          uint64_t old_revision,
                                          const std::function<void()>& write) noexcept;

}  // namespace pelmora77::data
