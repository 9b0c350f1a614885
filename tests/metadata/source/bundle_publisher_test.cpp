#include "metadata/source/bundle_publisher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "metadata/source/publication_run.h"
#include "metadata/source/publication_validators.h"
#include "metadata/source/source_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::configuration {
namespace {

namespace fs = std::filesystem;
using source::SrcWorkspace;
using test::wide;

// A dialog text the form parser accepts: a frame record and no controls.
const std::string dialog =
    "{\"Frame\",\r\n{\"3\",\"\",\"\",\"\",\"7\",\"\",\"\",\"\",\"-2\",\"\",\"\",\"\",\"\",\"N\","
    "\"100\",\"50\",\"T\",\"\",\"\",\"\",\"\",\"\",\"1\",\"x\",\"y\"}\r\n}\r\n{\"Controls\",\r\n}"
    "\r\n";

// Two documents with forms; the first has a form module.
struct BundleTree {
  test::TempDir dir;
  fs::path src = dir / "Src";
  SrcWorkspace workspace;
  BundleRequest invoice{u"document", u"Счет", u"", 1};
  BundleRequest act{u"document", u"Акт", u"", 1};

  BundleTree() {
    fs::create_directories(src / u"Интерфейсы");
    fs::create_directories(src / u"Права");
    test::write_file(src / u"ОбъектыМетаданных.txt", "x\r\n");
    put(u"Документы/Счет/Форма.frm", dialog);
    put(u"Документы/Счет/МодульФормы.1s", "module\r\n");
    put(u"Документы/Акт/Форма.frm", dialog);
    EXPECT_TRUE(source::check_src_root(workspace, wide(src)));
  }

  void put(const std::u16string& key, const std::string& bytes) {
    const fs::path path = src / fs::path(key);
    fs::create_directories(path.parent_path());
    test::write_file(path, bytes);
  }
  std::string read(const std::u16string& key) { return test::read_file(src / fs::path(key)); }
};

TEST(BundlePublisher, CachedBundlesAreReusedUntilTheirFilesChange) {
  BundleTree tree;
  BundlePublisher publisher(&tree.workspace);
  std::shared_ptr<const Bundle> first, second;
  std::u16string message;
  ASSERT_TRUE(publisher.get_bundle(tree.invoice, &first, &message))
      << source::wide_to_utf8_strict(message);
  ASSERT_EQ(first->identities.size(), 2u);
  EXPECT_EQ(first->identities[0].logical_name, u"src/Документы/Счет/Форма.frm");
  EXPECT_EQ(first->identities[1].logical_name, u"src/Документы/Счет/МодульФормы.1s");
  EXPECT_TRUE(first->identities[1].exists);
  std::shared_ptr<const Bundle> act;
  ASSERT_TRUE(publisher.get_bundle(tree.act, &act));
  EXPECT_FALSE(act->identities[1].exists);
  EXPECT_EQ(act->identities[1].logical_name, u"src/Документы/Акт/МодульФормы.1s");

  ASSERT_TRUE(publisher.get_bundle(tree.invoice, &second));
  EXPECT_EQ(first, second);
  tree.put(u"Документы/Счет/МодульФормы.1s", "changed\r\n");
  ASSERT_TRUE(publisher.get_bundle(tree.invoice, &second));
  EXPECT_NE(first, second);
  EXPECT_GT(second->id, first->id);
  EXPECT_EQ(second->generation, first->generation);
  EXPECT_EQ(bundle_key(tree.invoice), u"document\nСчет\n\nobject");
  EXPECT_EQ(bundle_key({u"k", u"o", u"f", 7}), u"k\no\nf\nunknown");
}

TEST(BundlePublisher, AnOpenPublicationServesOnlyCachedBundles) {
  BundleTree tree;
  BundlePublisher publisher(&tree.workspace);
  std::shared_ptr<const Bundle> cached, got;
  ASSERT_TRUE(publisher.get_bundle(tree.invoice, &cached));
  uint64_t token = 0;
  ASSERT_TRUE(publisher.begin_bundle_publication({tree.invoice}, {}, &token));
  EXPECT_EQ(token, 1u);
  tree.put(u"Документы/Счет/Форма.frm", dialog + " ");
  ASSERT_TRUE(publisher.get_bundle(tree.invoice, &got));
  EXPECT_EQ(got, cached);
  std::u16string message;
  EXPECT_FALSE(publisher.get_bundle(tree.act, &got, &message));
  EXPECT_EQ(message, u"Src: публикация выполняется; новый ресурс пока недоступен");
  EXPECT_FALSE(publisher.begin_bundle_publication({tree.act}, {}, &token, &message));
  EXPECT_EQ(message, u"Src: другая публикация уже выполняется");
  EXPECT_EQ(token, 0u);
  EXPECT_TRUE(publisher.finish_bundle_publication(1, false));
  EXPECT_EQ(tree.read(u"Документы/Счет/Форма.frm"), dialog);
}

TEST(BundlePublisher, RefusedBeginsTakeNoToken) {
  BundleTree tree;
  BundlePublisher publisher(&tree.workspace);
  uint64_t token = 9;
  std::u16string message;
  EXPECT_FALSE(publisher.begin_bundle_publication({}, {}, &token, &message));
  EXPECT_EQ(message, u"Src: публикация не содержит ресурсов");
  EXPECT_EQ(token, 0u);
  EXPECT_FALSE(publisher.begin_bundle_publication({tree.act}, {u"src/Документы/Счет/ФОРМА.FRM"},
                                                  &token, &message));
  EXPECT_EQ(message, u"Src: затронутая форма не сопоставлена bundle");
  ASSERT_TRUE(publisher.begin_bundle_publication({tree.invoice}, {u"src/Документы/Счет/Форма.frm"},
                                                 &token, &message));
  EXPECT_EQ(token, 1u);
  EXPECT_TRUE(publisher.finish_bundle_publication(1, false));
  EXPECT_FALSE(publisher.finish_bundle_publication(1, true, nullptr, &message));
  EXPECT_EQ(message, u"Src: token публикации недействителен");
}

TEST(BundlePublisher, ACommitKeepsUnchangedBundlesAndStampsChangedOnes) {
  BundleTree tree;
  BundlePublisher publisher(&tree.workspace);
  publisher.set_form_validator(make_form_validator(nullptr));
  publisher.set_module_validator(make_module_validator(nullptr));
  std::shared_ptr<const Bundle> invoice, act;
  ASSERT_TRUE(publisher.get_bundle(tree.invoice, &invoice));
  ASSERT_TRUE(publisher.get_bundle(tree.act, &act));
  uint64_t token = 0;
  std::u16string message;
  ASSERT_TRUE(publisher.begin_bundle_publication({tree.invoice}, {}, &token, &message))
      << source::wide_to_utf8_strict(message);
  tree.put(u"Документы/Счет/МодульФормы.1s", "new module\r\n");
  BundlePublisher::PublicationResult result;
  ASSERT_TRUE(publisher.finish_bundle_publication(token, true, &result, &message))
      << source::wide_to_utf8_strict(message);
  EXPECT_EQ(result.generation, 1u);
  ASSERT_EQ(result.bundles.size(), 2u);
  // Key order: "Акт" before "Счет".
  EXPECT_EQ(result.bundles[0], act);
  EXPECT_EQ(result.bundles[0]->generation, 0u);
  EXPECT_NE(result.bundles[1], invoice);
  EXPECT_GT(result.bundles[1]->id, act->id);
  EXPECT_EQ(result.bundles[1]->generation, 1u);
  EXPECT_EQ(result.bundles[1]->form->module_text, u"new module\r\n");
  EXPECT_EQ(publisher.current_generation(), 1u);
  EXPECT_EQ(tree.read(u"Документы/Счет/МодульФормы.1s"), "new module\r\n");
}

TEST(BundlePublisher, ValidatorsDecideTheCommitAndARefusalRollsBack) {
  const struct {
    const char* label;
    bool form_validator;
    bool module_validator;
    std::string new_form;
    std::u16string message;
  } cases[] = {
      {"no form validator", false, true, dialog, u"Src: validator публикации не установлен"},
      {"no module validator", true, false, dialog,
       u"Src: validator модуля публикации не установлен"},
      {"dialog that does not parse", true, true, "junk\r\n", u"Src: форма отклонена до публикации"},
      {"module check refuses", true, true, dialog,
       u"Src: модуль отклонён до публикации src/Документы/Счет/МодульФормы.1s;status=нет"},
  };
  for (const auto& c : cases) {
    BundleTree tree;
    BundlePublisher publisher(&tree.workspace);
    const ModuleSourceCheck refuse = [](const std::u16string&, std::string_view,
                                        const std::vector<uint8_t>&, std::u16string* error) {
      *error = u"нет";
      return false;
    };
    const bool refusing = c.message.find(u"отклонён") != std::u16string::npos;
    if (c.form_validator) publisher.set_form_validator(make_form_validator(nullptr));
    if (c.module_validator) {
      publisher.set_module_validator(make_module_validator(refusing ? refuse : nullptr));
    }
    uint64_t token = 0;
    ASSERT_TRUE(publisher.begin_bundle_publication({tree.invoice},
                                                   {u"src/Документы/Счет/МодульФормы.1s"}, &token))
        << c.label;
    tree.put(u"Документы/Счет/Форма.frm", c.new_form);
    tree.put(u"Документы/Счет/МодульФормы.1s", "new\r\n");
    std::u16string message;
    EXPECT_FALSE(publisher.finish_bundle_publication(token, true, nullptr, &message)) << c.label;
    EXPECT_EQ(message, c.message) << c.label;
    EXPECT_EQ(tree.read(u"Документы/Счет/Форма.frm"), dialog) << c.label;
    EXPECT_EQ(tree.read(u"Документы/Счет/МодульФормы.1s"), "module\r\n") << c.label;
    EXPECT_EQ(publisher.current_generation(), 0u) << c.label;
    EXPECT_FALSE(publisher.is_isolated()) << c.label;
  }
}

TEST(BundlePublisher, AFailedRollbackIsolatesUntilTheNextBegin) {
  BundleTree tree;
  BundlePublisher publisher(&tree.workspace);
  uint64_t token = 0;
  ASSERT_TRUE(publisher.begin_bundle_publication({tree.invoice}, {}, &token));
  tree.put(u"Документы/Счет/Форма.frm", "changed\r\n");
  test::write_file(tree.src / ".lintra" / "source-publication" / "preimages-1" / "1.bin", "x");
  std::u16string message;
  EXPECT_FALSE(publisher.finish_bundle_publication(token, false, nullptr, &message));
  EXPECT_EQ(message, u"src-publication-recovery-failed");
  EXPECT_TRUE(publisher.is_isolated());
  std::shared_ptr<const Bundle> got;
  EXPECT_FALSE(publisher.get_bundle(tree.act, &got, &message));
  EXPECT_EQ(message, u"Src: публикация изолирована после сбоя");
  EXPECT_TRUE(publisher.get_bundle(tree.invoice, &got));  // the cached one
  // The preimage is mended; the next begin recovers the tree and clears the isolation.
  test::write_file(tree.src / ".lintra" / "source-publication" / "preimages-1" / "1.bin", dialog);
  ASSERT_TRUE(publisher.begin_bundle_publication({tree.act}, {}, &token, &message))
      << source::wide_to_utf8_strict(message);
  EXPECT_FALSE(publisher.is_isolated());
  EXPECT_EQ(tree.read(u"Документы/Счет/Форма.frm"), dialog);
  EXPECT_TRUE(publisher.finish_bundle_publication(token, false));
}

TEST(PublicationValidators, ModuleTextsMustConvertToUtf8) {
  std::u16string message;
  const std::u16string path = u"src/Обработки/А/МодульФормы.1s";
  EXPECT_TRUE(check_module_for_publication(path, u"Сообщить();", {}, nullptr, &message));
  EXPECT_FALSE(check_module_for_publication(path, std::u16string(1, char16_t{0xD800}), {}, nullptr,
                                            &message));
  EXPECT_EQ(message, u"Src: модуль содержит недопустимый UTF-8");
  std::string seen;
  const ModuleSourceCheck check = [&](const std::u16string&, std::string_view utf8,
                                      const std::vector<uint8_t>&, std::u16string*) {
    seen = std::string(utf8);
    return true;
  };
  EXPECT_TRUE(check_module_for_publication(path, u"Ёж", {}, check, &message));
  EXPECT_EQ(seen, "Ёж");
}

}  // namespace
}  // namespace pelmora77::configuration
