#include "metadata/source/form_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "metadata/source/publication_run.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::source {
namespace {

namespace fs = std::filesystem;
using test::wide;

std::string form_code(const SrcWorkspace& workspace) {
  return std::string(workspace.last_error.begin(), workspace.last_error.end());
}

const std::string profile_text =
    "{{\"MoxelName\",\"Печать\",\"\"},{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},"
    "{\"Entry\",\"e\",\"\"},{\"MoxelNextMode\",\"1\",\"\"}}";

// A canonical tree; forms are added by each test.
struct FormTree {
  test::TempDir dir;
  fs::path src = dir / "Src";

  FormTree() {
    fs::create_directories(src / u"Интерфейсы");
    fs::create_directories(src / u"Права");
    test::write_file(src / u"ОбъектыМетаданных.txt", "x\r\n");
  }

  void put(const std::u16string& key, const std::string& bytes) {
    const fs::path path = src / fs::path(key);
    fs::create_directories(path.parent_path());
    test::write_file(path, bytes);
  }

  SrcWorkspace open() {
    SrcWorkspace workspace;
    EXPECT_TRUE(check_src_root(workspace, wide(src))) << form_code(workspace);
    return workspace;
  }
};

TEST(FormTemplates, TemplatesAreFilledObjectFirst) {
  EXPECT_EQ(resolve_form_template(u"Справочники/{object}/{form}.fls/Форма.frm", u"Банки", u"Выбор"),
            u"Справочники/Банки/Выбор.fls/Форма.frm");
  // The object name is put in first, so a "{form}" inside it is filled too.
  EXPECT_EQ(resolve_form_template(u"{object}/x.frm", u"a{form}", u"B"), u"aB/x.frm");
  EXPECT_EQ(resolve_form_template(u"./a\\{object}.frm", u"b", u""), u"a/b.frm");
  EXPECT_EQ(test::error_of([] { resolve_form_template(u"{other}/x", u"a", u""); }),
            "source template is unresolved");
  EXPECT_EQ(test::error_of([] { resolve_form_template(u"{object}/x", u"/etc", u""); }),
            "source template is unresolved");
  EXPECT_EQ(test::error_of([] { resolve_form_template(u"a/{form}/x", u"o", u".."); }),
            "source template traversal");
  EXPECT_EQ(fill_canonical_form_templates().size(), 11u);
}

TEST(FormTemplates, ContainerProfiles) {
  const struct {
    const char* label;
    std::string text;
    std::optional<std::u16string> name;
  } cases[] = {
      {"five entries", profile_text, u"Печать"},
      {"white space and doubled quotes",
       " { {\"MoxelName\" , \"a\"\"b\" ,\"\"} ,{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},"
       "{\"Entry\",\"e\",\"\"},{\"MoxelNextMode\",\"1\",\"\"} } \r\n",
       u"a\"b"},
      {"sixth entry", profile_text.substr(0, profile_text.size() - 1) + ",{\"X\",\"1\",\"\"}}",
       std::nullopt},
      {"UUID twice",
       "{{\"MoxelName\",\"a\",\"\"},{\"UUID\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},"
       "{\"Entry\",\"e\",\"\"},{\"MoxelNextMode\",\"1\",\"\"}}",
       std::nullopt},
      {"non-empty third text",
       "{{\"MoxelName\",\"a\",\"z\"},{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},"
       "{\"Entry\",\"e\",\"\"},{\"MoxelNextMode\",\"1\",\"\"}}",
       std::nullopt},
      {"text after the end", profile_text + "x", std::nullopt},
      {"unterminated", profile_text.substr(0, 12), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_container_profile(utf8_to_wide_strict(c.text)), c.name) << c.label;
  }
}

TEST(FormResources, ListFormsUseTheNamedOrDefaultTemplate) {
  FormTree tree;
  tree.put(u"Справочники/Банки/ФормаСписка.fls/Форма.frm", "default\r\n");
  tree.put(u"Справочники/Банки/Выбор.fls/Форма.frm", "named\r\n");
  auto workspace = tree.open();
  FormResource form;
  ASSERT_TRUE(read_form_resource(workspace, u"catalog", u"Банки", u"", 0, &form))
      << form_code(workspace);
  EXPECT_EQ(form.form_text, u"default\r\n");
  EXPECT_EQ(form.logical_name, u"src/Справочники/Банки/ФормаСписка.fls/Форма.frm");
  EXPECT_EQ(form.sha256, sha256_hex("default\r\n"));
  EXPECT_TRUE(form.module_text.empty());
  ASSERT_TRUE(read_form_resource(workspace, u"directory", u"Банки", u"Выбор", 0, &form));
  EXPECT_EQ(form.form_text, u"named\r\n");
  // A list form with no file names itself; an object form with no file is just absent.
  EXPECT_FALSE(read_form_resource(workspace, u"catalog", u"Банки", u"Нет", 0, &form));
  EXPECT_EQ(workspace.last_error, u"form-resource-missing: catalog.Банки.Нет");
  EXPECT_FALSE(read_form_resource(workspace, u"catalog", u"Банки", u"", 1, &form));
  EXPECT_EQ(form_code(workspace), "");
  EXPECT_FALSE(read_form_resource(workspace, u"catalog", u"Бан/ки", u"", 1, &form));
  EXPECT_EQ(form_code(workspace), "source logical name is invalid");
}

TEST(FormResources, TheOperationDocumentFindsItsOwnFormAndTwoAreAmbiguous) {
  FormTree tree;
  tree.put(u"ПараметрыБухгалтерии/Операция/ФормаОперации/Форма.frm", "op\r\n");
  auto workspace = tree.open();
  FormResource form;
  ASSERT_TRUE(read_form_resource(workspace, u"document", u"Операция", u"", 1, &form));
  EXPECT_EQ(form.form_text, u"op\r\n");
  tree.put(u"Документы/Операция/Форма.frm", "doc\r\n");
  EXPECT_FALSE(read_form_resource(workspace, u"document", u"Операция", u"", 1, &form));
  EXPECT_EQ(form_code(workspace), "src-resource-ambiguous");
}

TEST(FormResources, ModuleTemplatesAndPrintTemplateAreReadWithTheForm) {
  FormTree tree;
  const std::u16string folder = u"Документы/Счет/";
  tree.put(folder + u"Форма.frm", "form\r\n");
  tree.put(folder + u"МодульФормы.1s", "module\r\n");
  tree.put(folder + u"Печать.mxl", "MXL-bytes");
  tree.put(folder + u"Акт.mxl", "other");
  tree.put(folder + u"ПорядокОбъектов.ord",
           "1\t2\t\xCF\xE5\xF7\xE0\xF2\xFC.mxl\t\xCF\xE5\xF7\xE0\xF2\xFC\r\n"  // Печать.mxl Печать
           "1\t2\t\xC0\xEA\xF2.mxl\tAct\r\n"                                   // Акт.mxl
           "1\t2\tsub/x.mxl\tSub\r\n"
           "1\t2\tnone.mxl\tNone\r\n"
           "short\tline\r\n");
  test::write_file(tree.src / fs::path(folder + u"Container.Profile"),
                   "{{\"MoxelName\",\"\xCF\xE5\xF7\xE0\xF2\xFC\",\"\"},{\"MoxelPos\",\"0\",\"\"},"
                   "{\"UUID\",\"x\",\"\"},{\"Entry\",\"e\",\"\"},{\"MoxelNextMode\",\"1\",\"\"}}");
  auto workspace = tree.open();
  FormResource form;
  ASSERT_TRUE(read_form_resource(workspace, u"document", u"Счет", u"", 1, &form))
      << form_code(workspace);
  EXPECT_EQ(form.module_text, u"module\r\n");
  EXPECT_EQ(form.module_logical_name, u"src/Документы/Счет/МодульФормы.1s");
  EXPECT_EQ(form.module_sha256, sha256_hex("module\r\n"));
  ASSERT_EQ(form.table_templates.size(), 2u);
  EXPECT_EQ(form.table_templates[0].logical_name, u"src/Документы/Счет/Печать.mxl");
  EXPECT_EQ(form.table_templates[0].name, u"Печать");
  EXPECT_EQ(form.table_templates[0].size, 9u);
  EXPECT_TRUE(form.table_templates[0].loaded);
  EXPECT_EQ(test::text(form.table_templates[0].content), "MXL-bytes");
  EXPECT_FALSE(form.table_templates[1].loaded);
  EXPECT_EQ(form.print_template_state, print_template_loaded);

  // Two lines naming the same template: nothing is loaded.
  tree.put(folder + u"ПорядокОбъектов.ord",
           "1\t2\t\xCF\xE5\xF7\xE0\xF2\xFC.mxl\t\xCF\xE5\xF7\xE0\xF2\xFC\r\n"
           "1\t2\t\xC0\xEA\xF2.mxl\t\xCF\xE5\xF7\xE0\xF2\xFC\r\n");
  ASSERT_TRUE(read_form_resource(workspace, u"document", u"Счет", u"", 1, &form));
  EXPECT_EQ(form.print_template_state, print_template_missing);
  for (const auto& entry : form.table_templates) EXPECT_FALSE(entry.loaded);

  // A module the source rules refuse makes the form refused.
  tree.put(folder + u"МодульФормы.1s", "bad\n");
  EXPECT_FALSE(read_form_resource(workspace, u"document", u"Счет", u"", 1, &form));
  EXPECT_EQ(form_code(workspace), "src-form-module-rejected");
}

TEST(FormResources, ModuleCandidatesOfSourceTargets) {
  FormTree tree;
  tree.put(u"Документы/Счет/МодульПроведения.1s", "m\r\n");
  tree.put(u"Справочники/Банки/МодульФормы.1s", "m\r\n");
  tree.put(u"Справочники/Банки/Форма.frm", "f\r\n");
  tree.put(u"Справочники/Банки/Выбор.fls/МодульФормы.1s", "m\r\n");
  auto workspace = tree.open();
  const struct {
    std::u16string kind, object, form, role;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"document", u"Счет", u"", u"object_module", {u"src/Документы/Счет/МодульПроведения.1s"}},
      {u"document", u"Акт", u"", u"object_module", {}},
      {u"catalog", u"Банки", u"", u"form_module", {u"src/Справочники/Банки/МодульФормы.1s"}},
      {u"directory",
       u"Банки",
       u"Выбор",
       u"form_module",
       {u"src/Справочники/Банки/Выбор.fls/МодульФормы.1s"}},
      {u"directory", u"Банки", u"", u"form", {u"src/Справочники/Банки/Форма.frm"}},
      {u"directory", u"Банки", u"", u"form_group_module", {}},
      {u"unknown", u"Банки", u"", u"form", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> names;
    EXPECT_EQ(find_source_resources(workspace, c.kind, c.object, c.form, c.role, &names),
              !c.names.empty());
    EXPECT_EQ(names, c.names);
  }
}

// Form reads on several threads each run their module read in the background; each keeps its
// own error text and the diagnostics arrive whole.
TEST(FormResources, ConcurrentFormReadsKeepTheirOwnResults) {
  FormTree tree;
  tree.put(u"Документы/Счет/Форма.frm", "form\r\n");
  tree.put(u"Документы/Счет/МодульФормы.1s", "module\r\n");
  tree.put(u"Документы/Счет/МодульФормы.1s.ir.bin", "IR");
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto workspace = tree.open();
      for (int i = 0; i < 5; ++i) {
        FormResource form;
        if (read_form_resource(workspace, u"document", u"Счет", u"", 1, &form) &&
            form.module_text == u"module\r\n" && form.module_ir.empty() &&
            workspace.diagnostics.size() == 1) {
          ++good[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(4, 5));
}

}  // namespace
}  // namespace pelmora77::source
