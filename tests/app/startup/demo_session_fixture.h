// A session of the demo base as the model hand-over leaves it: a copy of the demo base's source
// tree in a temporary folder (so that a test may damage it), its model loaded with the standard
// steps, and an application state pointing at both, with a logged-in user when one is named.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/launcher/state/application_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::test {

class DemoSession {
 public:
  // user empty: a base without authorization.
  explicit DemoSession(const std::u16string& user = u"Кладовщик",
                       const std::u16string& rights = u"Кладовщик",
                       const std::u16string& interface_name = u"Общий");

  const std::filesystem::path& src() const { return src_; }
  // Writes `utf8` (LF line ends) to a file of the tree as the tree keeps it (Windows-1251, CR LF).
  void put(const std::u16string& relative, const std::string& utf8) const;
  // Loads the model of the tree again into the state.
  void reload_model();

  FakeUserRegistry registry;
  State state{registry};

 private:
  TempDir dir_;
  std::filesystem::path src_;
};

std::u16string wide_text(const std::string& utf8);
std::string utf8_text(const std::u16string& text);

}  // namespace pelmora77::test
