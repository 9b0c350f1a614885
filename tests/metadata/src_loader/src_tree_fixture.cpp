// Source-tree fixtures for the loader tests.
#include "tests/metadata/src_loader/src_tree_fixture.h"

#include <gtest/gtest.h>

#include "metadata/compound/cp1251_encoder.h"
#include "metadata/source/source_text.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::test {

namespace fs = std::filesystem;

std::u16string u16(const std::string& utf8) { return source::utf8_to_wide_strict(utf8); }

std::string u8(const std::u16string& text) { return source::wide_to_utf8_strict(text); }

SrcTreeFixture::SrcTreeFixture() : root_(dir_ / "Src") {
  fs::create_directories(root_ / u"Интерфейсы");
  fs::create_directories(root_ / u"Права");
  put("ОбъектыМетаданных.txt", "");
}

void SrcTreeFixture::put(const std::string& relative, const std::string& utf8) const {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  put_bytes(relative, text::encode_cp1251(u16(crlf)));
}

void SrcTreeFixture::put_bytes(const std::string& relative, const std::string& bytes) const {
  const fs::path path = root_ / fs::path(u16(relative));
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
}

source::SrcWorkspace SrcTreeFixture::open() const {
  source::SrcWorkspace workspace;
  EXPECT_TRUE(source::check_src_root(workspace, wide(root_))) << u8(workspace.last_error);
  return workspace;
}

}  // namespace pelmora77::test
