#include "metadata/source/module_inventory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "metadata/source/publication_run.h"
#include "metadata/source/src_workspace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::source {
namespace {

namespace fs = std::filesystem;
using test::wide;

std::string inventory_code(const SrcWorkspace& workspace) {
  return std::string(workspace.last_error.begin(), workspace.last_error.end());
}

// "Сообщить" in Windows-1251 and in UTF-8: the module file holds the first, IR records the second.
const std::string module_cp1251 = "\xD1\xEE\xEE\xE1\xF9\xE8\xF2\xFC();\r\n";
const std::string module_utf8 = "Сообщить();\r\n";
const std::string digest_a(64, 'a');

std::string manifest_head(const std::string& count) {
  return std::string(ir_cache_schema) +
         "\nparser_authority=Lintra.Syntax\nparser_version=1.0\n"
         "ir_lowering_contract=pelmora77.syntax-ir.program-sha256.v1\n"
         "ir_lowering_fingerprint=" +
         ir_lowering_fingerprint + "\nmodule_count=" + count + "\n";
}

std::string other_authority(std::string text) {
  return text.replace(text.find("Lintra.Syntax"), 13, "Other");
}

// A canonical tree with one module, "Документы/Счет/МодульПроведения.1s".
struct ModuleTree {
  test::TempDir dir;
  fs::path src = dir / "Src";
  fs::path folder = src / u"Документы" / u"Счет";
  fs::path cache = src / ".lintra" / "ir-cache";
  const std::u16string module = u"Документы/Счет/МодульПроведения.1s";

  ModuleTree() {
    fs::create_directories(src / u"Интерфейсы");
    fs::create_directories(src / u"Права");
    fs::create_directories(folder);
    test::write_file(src / u"ОбъектыМетаданных.txt", "x\r\n");
    test::write_file(folder / u"МодульПроведения.1s", module_cp1251);
  }

  SrcWorkspace open() {
    SrcWorkspace workspace;
    EXPECT_TRUE(check_src_root(workspace, wide(src))) << inventory_code(workspace);
    return workspace;
  }

  // The cache with the module's IR and a manifest describing the given text.
  void cache_ir(const std::string& ir, const std::string& text) {
    fs::create_directories(cache / u"Документы" / u"Счет");
    test::write_file(cache / u"Документы" / u"Счет" / u"МодульПроведения.1s.ir.bin", ir);
    test::write_file(cache / "manifest.tsv",
                     manifest_head("1") + "Документы/Счет/МодульПроведения.1s\t" +
                         sha256_hex(text) + "\t" + std::to_string(text.size()) + "\t" +
                         sha256_hex(ir) + "\n");
  }
};

TEST(IrCacheManifest, ManifestsAreAcceptedOnlyWhole) {
  const std::string line_a = "a.1s\t" + digest_a + "\t12\t" + digest_a;
  const std::string line_b = "b/Б.1s\t" + digest_a + "\t0\t" + digest_a;
  const struct {
    const char* label;
    std::string text;
    bool accepted;
  } cases[] = {
      {"two modules, CR LF lines", manifest_head("2") + line_b + "\r\n" + line_a + "\r\n", true},
      {"no modules", manifest_head("0"), true},
      {"empty line", manifest_head("1") + "\n" + line_a + "\n", false},
      {"schema missing", manifest_head("1").substr(sizeof(ir_cache_schema)) + line_a, false},
      {"key repeated", manifest_head("1") + "parser_version=2\n" + line_a, false},
      {"count one too many", manifest_head("2") + line_a, false},
      {"count one too few", manifest_head("0") + line_a, false},
      {"count not decimal", manifest_head("+1") + line_a, false},
      {"count beyond 32 bits", manifest_head("4294967296"), false},
      {"paths differing in Cyrillic case",
       manifest_head("2") + "б.1s\t" + digest_a + "\t1\t" + digest_a + "\nБ.1s\t" + digest_a +
           "\t1\t" + digest_a + "\n",
       false},
      {"upper-case hex", manifest_head("1") + "a.1s\t" + std::string(64, 'A') + "\t1\t" + digest_a,
       false},
      {"fifth field", manifest_head("1") + line_a + "\tx", false},
      {"other authority", other_authority(manifest_head("1")) + line_a, false},
      {"version too long",
       manifest_head("1").replace(manifest_head("1").find("1.0"), 3, std::string(129, 'v')) +
           line_a,
       false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::write_file(dir / "manifest.tsv", c.text);
    const auto read = [&] {
      return read_workspace_ir_cache(wide(dir.path()), wide(dir / "manifest.tsv"));
    };
    if (!c.accepted) {
      EXPECT_EQ(test::error_of(read), "src-module-ir-manifest-rejected") << c.label;
      continue;
    }
    const auto entries = read();
    ASSERT_EQ(entries.size(), c.text.find("b/") == std::string::npos ? 0u : 2u) << c.label;
    if (entries.empty()) continue;
    EXPECT_EQ(entries[0].module_path, u"a.1s");
    EXPECT_EQ(entries[0].ir_path, u".lintra/ir-cache/a.1s.ir.bin");
    EXPECT_EQ(entries[0].source_size, 12u);
    EXPECT_EQ(entries[1].module_path, u"b/Б.1s");
    EXPECT_EQ(entries[1].parser_version, u"1.0");
  }
  uint32_t value = 0;
  EXPECT_TRUE(parse_manifest_count("4294967295", &value));
  EXPECT_EQ(value, 4294967295u);
  EXPECT_FALSE(parse_manifest_count("", &value));
  EXPECT_EQ(folded_resource_key(u"ЁЛКА\\Tree.1s"), u"ёлка/tree.1s");
}

TEST(ModuleInventory, TheWalkListsModulesOutsideTheControlFolder) {
  ModuleTree tree;
  test::write_file(tree.src / "a.1s", "x");
  test::write_file(tree.src / "a.1s.ir.bin", "x");
  fs::create_directories(tree.src / ".lintra");
  test::write_file(tree.src / ".lintra" / "hidden.1s", "x");
  fs::create_directories(tree.src / ".Lintra2");
  test::write_file(tree.src / ".Lintra2" / "seen.1s", "x");
  auto workspace = tree.open();
  ASSERT_TRUE(build_module_inventory(workspace)) << inventory_code(workspace);
  std::vector<std::u16string> paths;
  for (const auto& entry : workspace.module_inventory) paths.push_back(entry.module_path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{u".Lintra2/seen.1s", u"a.1s", tree.module}));
  EXPECT_EQ(workspace.module_inventory[1].source_size, 1u);
  EXPECT_EQ(workspace.module_inventory[1].parser_version, u"in-memory");
  EXPECT_TRUE(workspace.module_inventory[1].ir_path.empty());
}

TEST(ModuleInventory, TwoModulesDifferingInCaseAreAmbiguous) {
  ModuleTree tree;
  test::write_file(tree.folder / u"модуль.1s", "x");
  test::write_file(tree.folder / u"Модуль.1s", "y");
  if (test::read_file(tree.folder / u"модуль.1s") == "y") GTEST_SKIP() << "names ignore case here";
  auto workspace = tree.open();
  EXPECT_FALSE(build_module_inventory(workspace));
  EXPECT_EQ(inventory_code(workspace), "src-module-inventory-ambiguous");
  EXPECT_FALSE(workspace.inventory_built);
}

TEST(ModuleInventory, AManifestReplacesTheWalk) {
  ModuleTree tree;
  tree.cache_ir("IR", module_utf8);
  auto workspace = tree.open();
  ASSERT_TRUE(build_module_inventory(workspace)) << inventory_code(workspace);
  ASSERT_EQ(workspace.module_inventory.size(), 1u);
  EXPECT_EQ(workspace.module_inventory[0].source_digest, sha256_hex(module_utf8));
  test::write_file(tree.cache / "manifest.tsv", "junk");
  auto other = tree.open();
  EXPECT_FALSE(build_module_inventory(other));
  EXPECT_EQ(inventory_code(other), "src-module-ir-manifest-rejected");
}

TEST(ModuleRead, IrIsUsedOnlyWhenItIsTrustedAndFallsBackWithOneDiagnostic) {
  {
    ModuleTree tree;  // no IR anywhere
    auto workspace = tree.open();
    ModuleResource module;
    ASSERT_TRUE(read_module_with_ir(workspace, tree.module, &module));
    EXPECT_EQ(module.text, u"Сообщить();\r\n");
    EXPECT_EQ(module.source_utf8, module_utf8);
    EXPECT_EQ(module.logical_name, u"src/" + tree.module);
    EXPECT_EQ(module.digest, sha256_hex(module_cp1251));
    EXPECT_TRUE(module.ir.empty());
    EXPECT_TRUE(workspace.diagnostics.empty());
  }
  {
    ModuleTree tree;
    tree.cache_ir("IR", module_utf8);
    auto workspace = tree.open();
    ModuleResource module;
    ASSERT_TRUE(read_module_with_ir(workspace, tree.module, &module));
    EXPECT_EQ(test::text(module.ir), "IR");
    EXPECT_EQ(module.ir_logical_name,
              u"src/.lintra/ir-cache/Документы/Счет/МодульПроведения.1s.ir.bin");
  }
  const struct {
    const char* label;
    std::function<void(ModuleTree&)> arrange;
    std::u16string diagnostic;
  } cases[] = {
      {"beside and cached",
       [](ModuleTree& tree) {
         tree.cache_ir("IR", module_utf8);
         test::write_file(tree.folder / u"МодульПроведения.1s.ir.bin", "IR");
       },
       u"src-module-ir-ambiguous"},
      {"cached IR changed by one byte",
       [](ModuleTree& tree) {
         tree.cache_ir("IR", module_utf8);
         test::write_file(tree.cache / u"Документы" / u"Счет" / u"МодульПроведения.1s.ir.bin",
                          "Ir");
       },
       u"src-module-ir-manifest-rejected"},
      {"manifest without the module's IR",
       [](ModuleTree& tree) {
         fs::create_directories(tree.cache);
         test::write_file(tree.cache / "manifest.tsv", manifest_head("0"));
       },
       u"src-module-ir-missing"},
      {"manifest describing the Windows-1251 bytes",
       [](ModuleTree& tree) { tree.cache_ir("IR", module_cp1251); }, u"src-module-ir-stale"},
      {"IR beside with no decoder to check it",
       [](ModuleTree& tree) {
         test::write_file(tree.folder / u"МодульПроведения.1s.ir.bin", "IR");
       },
       u"src-module-ir-stale"},
  };
  for (const auto& c : cases) {
    ModuleTree tree;
    c.arrange(tree);
    auto workspace = tree.open();
    for (int i = 0; i < 2; ++i) {
      ModuleResource module;
      ASSERT_TRUE(read_module_with_ir(workspace, tree.module, &module)) << c.label;
      EXPECT_TRUE(module.ir.empty()) << c.label;
      EXPECT_TRUE(module.ir_logical_name.empty()) << c.label;
      EXPECT_EQ(module.text, u"Сообщить();\r\n") << c.label;
      EXPECT_TRUE(workspace.last_error.empty()) << c.label;
    }
    EXPECT_EQ(workspace.diagnostics,
              std::vector<std::u16string>{u"src-module-ir-cache-fallback:" + c.diagnostic})
        << c.label;
  }
}

// IR made for one text of a module must not run once a publication changed that text.
TEST(ModuleRead, IrOfAnOlderTextIsRefusedAfterAPublicationEditsTheModule) {
  // A stand-in for the decoder's header: the IR starts with the SHA-256 of its source text.
  set_ir_header_check([](const std::vector<uint8_t>& ir, std::string_view utf8) {
    return ir.size() >= 64 && std::string(ir.begin(), ir.begin() + 64) == sha256_hex(utf8);
  });
  const std::string new_cp1251 = "\xD1\xEE\xEE\xE1\xF9\xE8\xF2\xFC(1);\r\n";
  for (const bool cached : {false, true}) {
    ModuleTree tree;
    const std::string ir = sha256_hex(module_utf8) + "body";
    if (cached) {
      tree.cache_ir(ir, module_utf8);
    } else {
      test::write_file(tree.folder / u"МодульПроведения.1s.ir.bin", ir);
    }
    auto workspace = tree.open();
    ModuleResource module;
    ASSERT_TRUE(read_module_with_ir(workspace, tree.module, &module));
    EXPECT_EQ(test::text(module.ir), ir) << cached;

    ASSERT_TRUE(begin_publication(workspace, 8, {u"src/" + tree.module}));
    test::write_file(tree.folder / u"МодульПроведения.1s", new_cp1251);
    ASSERT_TRUE(finish_publication(workspace, 8, true, {}));

    ASSERT_TRUE(read_module_with_ir(workspace, tree.module, &module));
    EXPECT_EQ(module.text, u"Сообщить(1);\r\n") << cached;
    EXPECT_TRUE(module.ir.empty()) << cached;
    EXPECT_EQ(workspace.diagnostics,
              std::vector<std::u16string>{u"src-module-ir-cache-fallback:src-module-ir-stale"})
        << cached;
  }
  set_ir_header_check(nullptr);
}

}  // namespace
}  // namespace pelmora77::source
