// Cross-checks of the test writer and the parser with independent compound-file readers and
// writers of the system (python3-olefile in strict mode, libgsf's gsf tool), run as child
// processes; skipped where the tools are missing. Native build only.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "metadata/compound/compound_document.h"
#include "platform/text_conversion.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::compound_document {
namespace {

using test::CompoundFileOptions;
using test::CompoundFileWriter;

bool run_capture(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  return pclose(pipe) == 0;
}

bool tool_available(const std::string& probe) {
  return std::system((probe + " >/dev/null 2>&1").c_str()) == 0;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

struct Fixture {
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams;
  std::vector<uint8_t> bytes;
};

Fixture make_fixture(uint16_t version) {
  Fixture fixture;
  for (size_t size : {0, 1, 100, 4095, 4096, 9000}) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + size);
    fixture.streams.emplace_back(u"Sizes/S" + platform::utf8_to_utf16(std::to_string(size)), data);
  }
  fixture.streams.emplace_back(u"Metadata/Main MetaData Stream", std::vector<uint8_t>(300, 'm'));
  fixture.streams.emplace_back(u"Справочник/Диалог", std::vector<uint8_t>(70, 'd'));
  CompoundFileOptions options;
  options.version = version;
  CompoundFileWriter writer(options);
  for (const auto& [path, data] : fixture.streams) writer.add_stream(path, data);
  fixture.bytes = writer.write().bytes;
  return fixture;
}

TEST(CompoundTools, OlefileInStrictModeReadsWhatTheWriterWrites) {
  const std::string python = "/usr/bin/python3";
  if (!test::outside_tool_present(tool_available(python + " -c 'import olefile'"),
                                  "python3-olefile")) {
    return;
  }
  test::TempDir dir;
  test::write_file(dir / "list.py",
                   "import sys, olefile\n"
                   "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_UNSURE)\n"
                   "for parts in ole.listdir(streams=True, storages=False):\n"
                   "    path = '/'.join(parts)\n"
                   "    print(path + '\\t' + ole.openstream(path).read().hex())\n");
  for (uint16_t version : {3, 4}) {
    const auto fixture = make_fixture(version);
    test::write_file(dir / "file.cfb", test::text(fixture.bytes));
    std::string listing;
    ASSERT_TRUE(run_capture(
        python + " " + quoted(dir / "list.py") + " " + quoted(dir / "file.cfb") + " 2>&1", listing))
        << listing;
    for (const auto& [path, data] : fixture.streams) {
      const std::string line = platform::utf16_to_utf8(path) + "\t" + hex(data) + "\n";
      EXPECT_NE(listing.find(line), std::string::npos) << version << " " << line;
    }
  }
}

TEST(CompoundTools, GsfListsAndCatsWhatTheWriterWrites) {
  if (!test::outside_tool_present(tool_available("command -v gsf"), "libgsf-bin")) return;
  test::TempDir dir;
  for (uint16_t version : {3, 4}) {
    const auto fixture = make_fixture(version);
    const auto file = dir / "file.cfb";
    test::write_file(file, test::text(fixture.bytes));
    std::string listing;
    ASSERT_TRUE(run_capture("gsf list " + quoted(file), listing));
    for (const auto& [path, data] : fixture.streams) {
      const std::string name = platform::utf16_to_utf8(path);
      const std::string line = " " + std::to_string(data.size()) + " " + name + "\n";
      EXPECT_NE(listing.find(line), std::string::npos) << version << line << listing;
      std::string content;
      ASSERT_TRUE(run_capture("gsf cat " + quoted(file) + " '" + name + "'", content));
      EXPECT_EQ(content, test::text(data)) << version << " " << name;
    }
  }
}

TEST(CompoundTools, ParserReadsFilesMadeByGsf) {
  if (!test::outside_tool_present(tool_available("command -v gsf"), "libgsf-bin")) return;
  test::TempDir dir;
  std::filesystem::create_directories(dir / "in" / "Sub");
  const std::string big(9000, 'b');
  test::write_file(dir / "in" / "Small", "hello");
  test::write_file(dir / "in" / "Sub" / "Big", big);
  test::write_file(dir / "in" / "Sub" / "Empty", "");
  std::string ignored;
  ASSERT_TRUE(
      run_capture("cd " + quoted(dir.path()) + " && gsf createole out.ole in 2>&1", ignored));
  const std::string file = test::read_file(dir / "out.ole");
  const auto result = parse(test::bytes(file));
  ASSERT_TRUE(result.ok) << result.code;
  std::map<std::u16string, std::string> streams;
  for (const auto& entry : result.document.entries) {
    if (entry.type == kStreamEntry) streams[entry.path] = test::text(entry.data);
  }
  EXPECT_EQ(streams[u"/in/Small"], "hello");
  EXPECT_EQ(streams[u"/in/Sub/Big"], big);
  EXPECT_EQ(streams.count(u"/in/Sub/Empty"), 1u);
  EXPECT_EQ(streams.size(), 3u);
}

}  // namespace
}  // namespace pelmora77::compound_document

#endif
