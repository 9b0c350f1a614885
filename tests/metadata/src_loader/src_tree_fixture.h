// A source tree made in a temporary folder: the entries the root check asks for, and text files
// written as the tree keeps them (Windows-1251, CR LF) from UTF-8 literals with LF line ends.
#pragma once

#include <filesystem>
#include <string>

#include "metadata/source/src_workspace.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::test {

class SrcTreeFixture {
 public:
  SrcTreeFixture();

  const std::filesystem::path& root() const { return root_; }
  // Writes `utf8` (LF line ends) to the relative path, creating folders.
  void put(const std::string& relative, const std::string& utf8) const;
  void put_bytes(const std::string& relative, const std::string& bytes) const;
  // A workspace opened on the root; the test fails when it does not open.
  source::SrcWorkspace open() const;

 private:
  TempDir dir_;
  std::filesystem::path root_;
};

// The UTF-16 text of a UTF-8 literal.
std::u16string u16(const std::string& utf8);
// A UTF-16 text as UTF-8, for failure messages.
std::string u8(const std::u16string& text);

}  // namespace pelmora77::test
