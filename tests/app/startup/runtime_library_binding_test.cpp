// The binding of the built runtime library, found in its build folder as the program finds it in
// its own: opening over a configuration file, a source tree and the program's own directory,
// the listing of entries, streams read by name, and each failure with its box and what is left
// loaded (nothing).
#include "app/startup/runtime_library_binding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/compound_file_writer.h"
#include "tests/support/runtime_library_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

namespace fs = std::filesystem;

std::u16string library_folder() {
  const std::u16string path = test::built_library_path(PELMORA_RUNTIME_LIBRARY);
  return path.substr(0, path.find_last_of(u"/\\"));
}

struct Shown {
  std::vector<std::pair<std::u16string, std::u16string>> boxes;
  std::vector<std::u16string> traces;
  BindingFailureReporter reporter() {
    return [this](const std::u16string& text, const std::u16string& title) {
      boxes.emplace_back(text, title);
    };
  }
  BindingTrace trace() {
    return [this](const std::u16string& line) { traces.push_back(line); };
  }
};

void write_configuration(const fs::path& folder) {
  test::CompoundFileWriter writer;
  writer.add_stream(u"TypedText/ModuleText_Number1/MD Programm text", std::string("Процедура"));
  writer.add_stream(u"UserDef/Container.Contents",
                    std::string("{\"Container.Contents\",{\"Page\",\"Page.1\",\"x\",\"\"}}"));
  writer.add_stream(u"UserDef/Empty.Contents", std::string("{\"Container.Contents\"}"));
  writer.add_stream(u"Empty", std::string());
  test::write_file(folder / "1Zu7.MD", test::text(writer.write().bytes));
}

RuntimeBindingRequest request_for(const fs::path& base) {
  RuntimeBindingRequest request;
  request.program_folder = library_folder();
  request.base_path = test::wide(base);
  request.mode_text = u"DOVORUZUDI";
  return request;
}

TEST(RuntimeLibraryBinding, BindsOverTheConfigurationFileAndListsItsEntries) {
  test::TempDir base;
  write_configuration(base.path());
  ASSERT_TRUE(probe_runtime_library(library_folder()));
  Shown shown;
  RuntimeLibrarySession session;
  RuntimeBindingRequest request = request_for(base.path());
  request.exclusive = true;
  ASSERT_TRUE(bind_runtime_library(session, request, shown.reporter(), shown.trace()));
  EXPECT_TRUE(shown.boxes.empty());
  EXPECT_TRUE(session.bound);
  EXPECT_TRUE(session.exclusive);
  EXPECT_NE(session.library, nullptr);
  EXPECT_NE(session.close_snapshot, nullptr);
  for (void* call : session.module_calls) EXPECT_EQ(call, nullptr);
  EXPECT_EQ(session.detail,
            u"replacement-pelmora-session-open; authority=MD; forced=no; cfb-streams=4; "
            u"cfb-storages=3; native-dependencies=none; cfb-entries=7");

  const std::u16string listing = list_configuration_entries(session);
  EXPECT_EQ(listing,
            u"[storage] TypedText (0 bytes)\n"
            u"[storage] TypedText/ModuleText_Number1 (0 bytes)\n"
            u"[storage] UserDef (0 bytes)\n"
            u"[stream] Empty (0 bytes)\n"
            u"[stream] TypedText/ModuleText_Number1/MD Programm text (18 bytes)\n"
            u"[stream] UserDef/Container.Contents (47 bytes)\n"
            u"[stream] UserDef/Empty.Contents (22 bytes)\n");
  ASSERT_EQ(session.entries.size(), 7u);
  EXPECT_TRUE(std::is_sorted(session.entries.begin(), session.entries.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_named_stream(session, u"TypedText/ModuleText_Number1/MD Programm text",
                                0x1000000, bytes));
  EXPECT_EQ(test::text(bytes), "Процедура");
  EXPECT_TRUE(read_named_stream(session, u"Empty", 100, bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(
      read_named_stream(session, u"TypedText/ModuleText_Number1/MD Programm text", 10, bytes));
  EXPECT_FALSE(read_named_stream(session, u"UserDef", 100, bytes));
  EXPECT_FALSE(read_named_stream(session, u"userdef/Container.Contents", 100, bytes));

  std::vector<configuration_materializer::ContainerEntry> contents;
  ASSERT_TRUE(read_container_contents(session, u"UserDef/Container.Contents", contents));
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_EQ(contents[0].name, u"Page.1");
  EXPECT_FALSE(read_container_contents(session, u"UserDef/Empty.Contents", contents));
  EXPECT_FALSE(
      read_container_contents(session, u"TypedText/ModuleText_Number1/MD Programm text", contents));
  EXPECT_TRUE(contents.empty());

  // No handle stays on the configuration file while the snapshot is open.
  std::error_code error;
  fs::rename(base / "1Zu7.MD", base / "1Zu7.old", error);
  EXPECT_FALSE(error) << error.message();
  fs::rename(base / "1Zu7.old", base / "1Zu7.MD", error);
  EXPECT_FALSE(error) << error.message();

  release_runtime_library(session);
  EXPECT_EQ(session.library, nullptr);
  EXPECT_FALSE(session.bound);
  // Released means closed: a new binding starts from a fresh snapshot.
  ASSERT_TRUE(bind_runtime_library(session, request, shown.reporter()));
  release_runtime_library(session);
  release_runtime_library(session);
}

TEST(RuntimeLibraryBinding, EveryFailureIsShownAndLeavesNothingBound) {
  test::TempDir md_base;
  write_configuration(md_base.path());
  test::TempDir damaged;
  test::write_file(damaged / "1Zu7.MD", "not a compound file");
  test::TempDir src_base;
  fs::create_directories(src_base / "Src");
  test::TempDir empty;

  struct Case {
    const char* name;
    const fs::path* base;
    bool library_missing;
    int source_kind;
    std::u16string box;
    std::u16string title;
  } cases[] = {
      {"no library", &md_base.path(), true, kSourceKindMd, u"Не удалось загрузить нашу Pelmora.dll",
       u"Запуск 1Zu7"},
      {"not a base", &empty.path(), false, kSourceKindMd, u"invalid-database-or-mode",
       u"Запуск 1Zu7"},
      {"damaged configuration", &damaged.path(), false, kSourceKindMd,
       u"1Zu7.MD structured storage open failed; compound-document-truncated", u"Запуск 1Zu7"},
      {"Src tree gone", &md_base.path(), false, kSourceKindSrc,
       u"selected-Src-authority-disappeared", u"Запуск 1Zu7"},
      {"Src folder without its tree", &src_base.path(), false, kSourceKindMd,
       u"invalid-database-or-mode", u"Запуск 1Zu7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown;
    RuntimeLibrarySession session;
    RuntimeBindingRequest request = request_for(*c.base);
    request.source_kind = c.source_kind;
    if (c.library_missing) request.program_folder = test::wide(empty.path());
    EXPECT_FALSE(bind_runtime_library(session, request, shown.reporter(), shown.trace()));
    EXPECT_EQ(session.library, nullptr);
    EXPECT_FALSE(session.bound);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].first.substr(0, c.box.size()), c.box);
    EXPECT_EQ(shown.boxes[0].second, c.title);
    if (c.library_missing) {
      EXPECT_TRUE(shown.traces.empty());
      EXPECT_FALSE(probe_runtime_library(request.program_folder));
    } else {
      ASSERT_EQ(shown.traces.size(), 1u);
      EXPECT_EQ(shown.traces[0], u"pelmora-session-status=" + shown.boxes[0].first + u"\n");
    }
    // Without a launcher window the failure stays silent.
    EXPECT_FALSE(bind_runtime_library(session, request, {}));
  }
}

// The program's own directory of the configuration file goes to the library in place of the
// file: storages and the streams whose bytes it holds; a stream without its bytes is left out.
TEST(RuntimeLibraryBinding, HandsTheProgramsOwnDirectoryToTheLibrary) {
  test::TempDir base;
  write_configuration(base.path());
  const std::string text = "Перем А;";
  std::vector<ProjectedEntry> projected = {
      {u"TypedText", 1, false, 0, {}},
      {u"TypedText/MD Programm text", 2, true, text.size(),
       std::vector<uint8_t>(text.begin(), text.end())},
      {u"TypedText/Lost", 2, false, 10, {}},
      {u"Other", 5, true, 0, {}},
  };
  Shown shown;
  RuntimeLibrarySession session;
  RuntimeBindingRequest request = request_for(base.path());
  request.projected = &projected;
  request.force_md = true;
  ASSERT_TRUE(bind_runtime_library(session, request, shown.reporter()));
  EXPECT_EQ(session.detail,
            u"replacement-pelmora-session-open; authority=MD; forced=yes; cfb-streams=1; "
            u"cfb-storages=1; native-dependencies=none; cfb-entries=2");
  list_configuration_entries(session);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_named_stream(session, u"TypedText/MD Programm text", 100, bytes));
  EXPECT_EQ(test::text(bytes), text);
  release_runtime_library(session);

  // A source tree never hands a directory: the plain open answers for it.
  test::TempDir src_base;
  fs::create_directories(src_base / "Src");
  test::write_file(src_base / "Src" / u8"ОбъектыМетаданных.txt", "");
  request = request_for(src_base.path());
  request.source_kind = kSourceKindSrc;
  request.projected = &projected;
  ASSERT_TRUE(bind_runtime_library(session, request, shown.reporter()));
  EXPECT_EQ(session.detail,
            u"replacement-pelmora-session-open; authority=Src; cfb-not-opened; "
            u"native-dependencies=none; cfb-entries=0");
  EXPECT_EQ(list_configuration_entries(session), u"");
  release_runtime_library(session);
}

// The listing takes 100,000 entries, the most a snapshot holds, and keeps names of 511
// characters whole.
TEST(RuntimeLibraryBinding, ListsTheLargestSnapshotWithLongNames) {
  test::TempDir base;
  write_configuration(base.path());
  std::vector<ProjectedEntry> projected;
  projected.reserve(kMaxConfigurationEntries);
  projected.push_back({std::u16string(511, u'Я'), 1, false, 0, {}});
  for (uint32_t i = 1; i < kMaxConfigurationEntries; ++i) {
    projected.push_back({u"S" + test::wide(fs::path(std::to_string(i))), 1, false, 0, {}});
  }
  RuntimeLibrarySession session;
  RuntimeBindingRequest request = request_for(base.path());
  request.projected = &projected;
  ASSERT_TRUE(bind_runtime_library(session, request, {}));
  const std::u16string listing = list_configuration_entries(session);
  ASSERT_EQ(session.entries.size(), kMaxConfigurationEntries);
  EXPECT_EQ(session.entries.back().name, std::u16string(511, u'Я'));
  EXPECT_EQ(session.entries.back().index, 0);
  EXPECT_NE(listing.find(u"[storage] S99999 (0 bytes)\n"), std::u16string::npos);
  release_runtime_library(session);
}

}  // namespace
}  // namespace pelmora77
