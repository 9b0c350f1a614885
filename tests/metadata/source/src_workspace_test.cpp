#include "metadata/source/src_workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/fault_injection.h"
#include "platform/os_file.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::source {
namespace {

namespace fs = std::filesystem;
namespace fault = platform::fault;
using test::wide;

// The workspace's last error; its codes are ASCII.
std::string last_code(const SrcWorkspace& workspace) {
  return std::string(workspace.last_error.begin(), workspace.last_error.end());
}

// A canonical source tree: the three entries the root check asks for, a folder of forms and a
// module with Cyrillic names.
struct SrcTree {
  test::TempDir dir;
  fs::path root = dir / "Src";

  SrcTree() {
    fs::create_directories(root / u"Интерфейсы");
    fs::create_directories(root / u"Права");
    fs::create_directories(root / u"Документы" / u"Счет");
    test::write_file(root / u"ОбъектыМетаданных.txt", "\xCE\xE1\xFA\xE5\xEA\xF2\xFB\r\n");
    test::write_file(root / u"Документы" / u"Счет" / u"Форма.frm", "\xD4\xEE\xF0\xEC\xE0\r\n");
    test::write_file(root / u"Документы" / u"Счет" / u"Б.frm", "B\r\n");
    test::write_file(root / u"Документы" / u"Счет" / u"a.frm", "a\r\n");
    test::write_file(root / u"Документы" / u"Счет" / u"Модуль.1s", "x\r\n");
    fs::create_directories(root / u"Документы" / u"Счет" / u"Папка.frm");
  }

  SrcWorkspace open() {
    SrcWorkspace workspace;
    EXPECT_TRUE(check_src_root(workspace, wide(root))) << last_code(workspace);
    return workspace;
  }
};

// File links need privileges on Windows (and Wine makes none); a build that cannot make one
// skips the case. Folder links are junctions there (tests/support/links.h).
bool make_file_link(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

using test::make_folder_link;

TEST(SrcWorkspaceRoot, RootCheckGivesItsCodes) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  EXPECT_TRUE(workspace.valid);
  EXPECT_EQ(workspace.layout, u"canonical-gcomp");
  EXPECT_TRUE(workspace.canonical_layout);

  struct Case {
    const char* name;
    fs::path folder;
    std::string code;
  };
  test::TempDir other;
  fs::create_directories(other / "no_rights" / u"Интерфейсы");
  test::write_file(other / "no_rights" / u"ОбъектыМетаданных.txt", "");
  test::write_file(other / "file", "");
  fs::create_directories(other / "wrong_case" / u"интерфейсы");
  fs::create_directories(other / "wrong_case" / u"Права");
  test::write_file(other / "wrong_case" / u"ОбъектыМетаданных.txt", "");
  const Case cases[] = {
      {"without Права", other / "no_rights", "src-canonical-gcomp-required"},
      {"a folder spelled in other case", other / "wrong_case", "src-canonical-gcomp-required"},
      {"a file", other / "file", "src-root-invalid"},
      {"missing", other / "missing", "src-root-invalid"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(check_src_root(workspace, wide(c.folder))) << c.name;
    EXPECT_EQ(last_code(workspace), c.code) << c.name;
    EXPECT_FALSE(workspace.valid) << c.name;
  }
}

TEST(SrcWorkspaceRoot, ARootThatIsALinkIsRefusedBeforeAnythingElse) {
  SrcTree tree;
  test::TempDir other;
  SrcWorkspace workspace;
  if (!make_folder_link(tree.root, other / "link")) GTEST_SKIP() << "no folder links here";
  EXPECT_FALSE(check_src_root(workspace, wide(other / "link")));
  EXPECT_EQ(last_code(workspace), "src-root-symlink-forbidden");
  EXPECT_FALSE(check_src_root(workspace, wide(other / "link") + u"/"));
  EXPECT_EQ(last_code(workspace), "src-root-symlink-forbidden");
}

TEST(SrcWorkspaceRead, CyrillicResourcesAreDecodedWithTheirIdentity) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  std::u16string text;
  std::u16string name;
  ResourceIdentity identity;
  ASSERT_TRUE(read_src_resource(workspace, u"./Документы\\Счет/Форма.frm", &text, &name, &identity))
      << last_code(workspace);
  EXPECT_EQ(text, u"Форма\r\n");
  EXPECT_EQ(name, u"src/Документы/Счет/Форма.frm");
  EXPECT_EQ(identity.logical_name, name);
  EXPECT_TRUE(identity.exists);
  EXPECT_EQ(identity.sha256.size(), 64u);

  std::string bytes;
  ASSERT_TRUE(read_src_resource_checked(workspace, u"ОбъектыМетаданных.txt", &bytes, &name));
  EXPECT_EQ(bytes, "\xCE\xE1\xFA\xE5\xEA\xF2\xFB\r\n");
  EXPECT_EQ(name, u"src/ОбъектыМетаданных.txt");
}

TEST(SrcWorkspaceRead, RefusedAndAbsentResourcesGiveTheirCodes) {
  SrcTree tree;
  test::write_file(tree.root / "lf.txt", "A\n");
  test::write_file(tree.dir / "outside.txt", "A\r\n");
  SrcWorkspace workspace = tree.open();
  struct Case {
    const char* name;
    std::u16string path;
    std::string code;  // empty: false with no code (nothing to read)
  };
  const Case cases[] = {
      {"first element ..", u"../outside.txt", "src-resource-traversal"},
      {".. inside", u"Документы/../../outside.txt", "src-resource-traversal"},
      {".. with a trailing space", u"Документы/.. /x", "src-resource-traversal"},
      {"drive-rooted", u"C:\\Src\\x.txt", ""},
      {"rooted", u"/x.txt", ""},
      {"empty", u"", ""},
      {"missing", u"Документы/нет.frm", ""},
      {"a folder", u"Документы/Счет", ""},
      {"name differs only in case", u"Документы/Счет/форма.frm", "src-resource-unavailable"},
      {"folder differs only in case", u"документы/Счет/Форма.frm", "src-resource-unavailable"},
      {"trailing dot", u"Документы/Счет/Форма.frm.", "src-resource-unavailable"},
      {"a device name", u"Документы/CON", "src-resource-unavailable"},
      {"a stream", u"Документы/Счет/Форма.frm:s", "src-resource-unavailable"},
      {"bare line feeds", u"lf.txt", "src-resource-must-use-crlf"},
  };
  for (const auto& c : cases) {
    std::u16string text = u"untouched";
    EXPECT_FALSE(read_src_resource(workspace, c.path, &text)) << c.name;
    EXPECT_EQ(last_code(workspace), c.code) << c.name;
    EXPECT_EQ(text, u"untouched") << c.name;
    std::string bytes;
    if (c.code != "src-resource-must-use-crlf") {
      EXPECT_FALSE(read_src_resource_checked(workspace, c.path, &bytes)) << c.name;
      EXPECT_EQ(last_code(workspace), c.code) << c.name;
    }
  }
  EXPECT_TRUE(workspace.valid);  // a failed read leaves the workspace usable
}

TEST(SrcWorkspaceRead, FolderLinksAndJunctionsAreRefused) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  if (!make_folder_link(tree.root / u"Документы", tree.root / u"Ссылка")) {
    GTEST_SKIP() << "no folder links here";
  }
  std::u16string text;
  EXPECT_FALSE(read_src_resource(workspace, u"Ссылка/Счет/Форма.frm", &text));
  EXPECT_EQ(last_code(workspace), "src-resource-unavailable");
  std::string bytes;
  EXPECT_FALSE(read_src_resource_checked(workspace, u"Ссылка/Счет/Форма.frm", &bytes));
  EXPECT_EQ(last_code(workspace), "src-resource-unavailable");
  ResourceIdentity identity;
  EXPECT_FALSE(observe_src_resource(workspace, u"src/Ссылка/Счет/Форма.frm", &identity));
  EXPECT_EQ(last_code(workspace), "src-resource-unavailable");
  std::vector<std::u16string> names;
  EXPECT_FALSE(list_src_resources(workspace, u"Ссылка/Счет", u".frm", &names));
  EXPECT_EQ(last_code(workspace), "src-resource-directory-unavailable");
}

TEST(SrcWorkspaceRead, FileLinksAreRefused) {
  SrcTree tree;
  test::write_file(tree.dir / "outside.txt", "A\r\n");
  SrcWorkspace workspace = tree.open();
  if (!make_file_link(tree.root / u"Документы" / u"Счет" / u"Форма.frm",
                      tree.root / "inside.txt") ||
      !make_file_link(tree.dir / "outside.txt", tree.root / "outside.txt")) {
    GTEST_SKIP() << "no file links here";
  }
  for (const char16_t* path : {u"inside.txt", u"outside.txt"}) {
    std::u16string text;
    EXPECT_FALSE(read_src_resource(workspace, path, &text));
    EXPECT_EQ(last_code(workspace), "src-resource-unavailable");
  }
  std::vector<std::u16string> names;
  EXPECT_TRUE(list_src_resources(workspace, u".", u".1s", &names));
  EXPECT_FALSE(list_src_resources(workspace, u".", u".txt", &names));
  EXPECT_EQ(last_code(workspace), "src-resource-unavailable");  // one matching file is a link
}

TEST(SrcWorkspaceRead, AFileChangedWhileItIsReadIsRefused) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  const fs::path form = tree.root / u"Документы" / u"Счет" / u"Форма.frm";
  std::u16string text;
  {
    // Another writer appends between the checks and the read.
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::read), 1, [&] {
      platform::OsFile out;
      platform::FileOpenOptions options;
      options.access = platform::FileAccess::write;
      ASSERT_TRUE(out.open(wide(form), options)) << platform::last_error();
      uint64_t size = 0;
      uint32_t done = 0;
      ASSERT_TRUE(out.size(&size) && out.seek(size) && out.write("more\r\n", 6, &done));
    });
    EXPECT_FALSE(read_src_resource(workspace, u"Документы/Счет/Форма.frm", &text));
  }
  EXPECT_EQ(last_code(workspace), "src-resource-changed-during-read");
  EXPECT_TRUE(read_src_resource(workspace, u"Документы/Счет/Форма.frm", &text));
  EXPECT_EQ(text, u"Форма\r\nmore\r\n");
}

TEST(SrcWorkspaceRead, AFileReplacedByALinkWhileItIsReadIsRefused) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  test::write_file(tree.dir / "outside.txt", "A\r\n");
  if (!make_file_link(tree.dir / "outside.txt", tree.dir / "probe")) {
    GTEST_SKIP() << "no symbolic links here";
  }
  const fs::path form = tree.root / u"Документы" / u"Счет" / u"Б.frm";
  std::u16string text;
  bool replaced = false;
  {
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::read), 1, [&] {
      std::error_code error;
      fs::remove(form, error);
      replaced = !error && make_file_link(tree.dir / "outside.txt", form);
    });
    EXPECT_FALSE(read_src_resource(workspace, u"Документы/Счет/Б.frm", &text));
  }
  if (!replaced) GTEST_SKIP() << "an open file cannot be replaced here";
  EXPECT_EQ(last_code(workspace), "src-resource-changed-during-read");
}

TEST(SrcWorkspaceList, NamesComeInCodeUnitOrderWithoutFoldersOrOtherExtensions) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  std::vector<std::u16string> names;
  ASSERT_TRUE(list_src_resources(workspace, u"Документы/Счет", u".frm", &names))
      << last_code(workspace);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a.frm", u"Б.frm", u"Форма.frm"}));
  EXPECT_EQ(list_src_files(workspace, u"Документы/Счет", u".1s"),
            (std::vector<std::u16string>{u"Документы/Счет/Модуль.1s"}));

  struct Case {
    std::u16string folder;
    std::string code;
  };
  const Case cases[] = {
      {u"../Src", "src-resource-traversal"},
      {u"Документы/Счет/Форма.frm", "src-resource-directory-unavailable"},
      {u"Нет", "src-resource-directory-unavailable"},
      {u"документы", "src-resource-unavailable"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(list_src_resources(workspace, c.folder, u".frm", &names));
    EXPECT_EQ(last_code(workspace), c.code);
    try {
      list_src_files(workspace, c.folder, u".frm");
      ADD_FAILURE() << c.code;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.code);
    }
  }
}

TEST(SrcWorkspaceObserve, IdentitiesOfSourceAndOverlayNames) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  ResourceIdentity identity;
  ASSERT_TRUE(observe_src_resource(workspace, u"src/Документы/Счет/Форма.frm", &identity));
  EXPECT_TRUE(identity.exists);
  EXPECT_EQ(identity.sha256.size(), 64u);
  ASSERT_TRUE(observe_src_resource(workspace, u"src/Документы/нет.frm", &identity));
  EXPECT_FALSE(identity.exists);
  EXPECT_EQ(identity.logical_name, u"src/Документы/нет.frm");
  EXPECT_FALSE(fs::exists(tree.root / ".lintra"));  // readers create nothing

  struct Case {
    std::u16string name;
    std::string code;
  };
  const Case cases[] = {
      {u"overlay/x.frm", "src-resource-identity-root-unavailable"},
      {u"other/x.frm", "src-resource-identity-prefix-invalid"},
      {u"src/", "src-resource-identity-path-invalid"},
      {u"src/C:/x", "src-resource-identity-path-invalid"},
      {u"src/../x", "src-resource-traversal"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(observe_src_resource(workspace, c.name, &identity));
    EXPECT_EQ(last_code(workspace), c.code);
  }

  workspace.overlay_root = wide(tree.dir / "overlay");
  fs::create_directories(tree.dir / "overlay");
  test::write_file(tree.dir / "overlay" / "x.frm", "x\r\n");
  EXPECT_FALSE(observe_src_resource(workspace, u"overlay/x.frm", &identity));
  EXPECT_EQ(last_code(workspace), "src-overlay-provenance-mismatch");
}

TEST(SrcWorkspaceObserve, APublicationHeldElsewhereMakesObserversBusy) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  PublicationGate publisher = acquire_publication_gate(workspace.root, true);
  ResourceIdentity identity;
  EXPECT_FALSE(observe_src_resource(workspace, u"src/ОбъектыМетаданных.txt", &identity));
  EXPECT_EQ(last_code(workspace), "src-publication-busy");
}

TEST(SrcWorkspaceSeams, ModuleInventoryListsTheModulesOfTheTree) {
  SrcTree tree;
  SrcWorkspace workspace = tree.open();
  EXPECT_TRUE(build_module_inventory(workspace)) << last_code(workspace);
  ASSERT_EQ(workspace.module_inventory.size(), 1u);
  EXPECT_EQ(workspace.module_inventory[0].module_path, u"Документы/Счет/Модуль.1s");
}

}  // namespace
}  // namespace pelmora77::source
