// Completion and failure of the fixture writer.
#include "data/dbf/writes/fixture_write_completion.h"

#include <exception>

#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"

namespace pelmora77::data {
namespace {

FixtureWriteResult write_error(const char* what) noexcept {
  FixtureWriteResult result;
  try {
    result.code = u"write-error";
    const std::string text = what ? what : "";
    result.message = utf8_to_utf16(text);
    if (result.message.empty() && !text.empty())
      result.message = value::widen_ascii(text.data(), text.size());
  } catch (...) {
  }
  return result;
}

}  // namespace

FixtureWriteResult complete_fixture_write(DbfApplicationDataProvider& provider,
                                          uint64_t old_revision,
                                          const std::function<void()>& write) noexcept {
  try {
    write();
    provider.forget_presentations_and_write_state();
    FixtureWriteResult result;
    result.code = u"ok";
    result.revision = old_revision + 1;
    return result;
  } catch (const std::exception& failure) {
    return write_error(failure.what());
  } catch (...) {
    return write_error("");
  }
}

}  // namespace pelmora77::data
