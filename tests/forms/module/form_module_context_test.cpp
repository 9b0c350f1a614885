// The form module context record and the form-extension probe over a stand-in loader: the exact
// version texts, the ABI tag, the library freed on refusal and kept once bound, and no probe in
// the alternative runtime mode.
#include "forms/module/form_module_context.h"

#include <gtest/gtest.h>

#include <map>

namespace pelmora77::forms {
namespace {

uint32_t right_tag() { return kFormExtensionAbiTag; }
uint32_t wrong_tag() { return 1; }
int parser_stub() { return 0; }

class StandInLoader : public FormExtensionLibraryPort {
 public:
  StandInLoader() {
    for (const FormExtensionVersionText& text : kFormExtensionVersionTexts)
      texts[std::u16string(text.key)] = std::u16string(text.value);
  }
  std::optional<std::u16string> version_text(const std::u16string& path,
                                             std::u16string_view key) override {
    last_path = path;
    ++version_reads;
    if (!readable) return std::nullopt;
    return texts[std::u16string(key)];
  }
  void* load(const std::u16string&) override {
    ++loads;
    return this;
  }
  void* find_ordinal(void*, uint32_t ordinal) override {
    if (ordinal == 2) return reinterpret_cast<void*>(tag);
    return ordinal == 1 ? reinterpret_cast<void*>(&parser_stub) : nullptr;
  }
  void free(void*) override { ++frees; }

  std::map<std::u16string, std::u16string> texts;
  bool readable = true;
  uint32_t (*tag)() = &right_tag;
  std::u16string last_path;
  int version_reads = 0, loads = 0, frees = 0;
};

struct FormExtensionProbe : ::testing::Test {
  FormExtensionProbe() { reset_form_extension_binding_for_tests(); }
  ~FormExtensionProbe() override { reset_form_extension_binding_for_tests(); }
  StandInLoader loader;
};

TEST_F(FormExtensionProbe, VersionTextsMustMatchExactly) {
  loader.texts[u"CompanyName"] = u"pelmora77";
  EXPECT_FALSE(probe_form_extension_library(loader, u"C:\\Prog"));
  EXPECT_EQ(loader.loads, 0);
  loader.readable = false;
  EXPECT_FALSE(probe_form_extension_library(loader, u"C:\\Prog"));
  EXPECT_EQ(form_extension_attribute_parser(), nullptr);
}

TEST_F(FormExtensionProbe, AnotherAbiTagFreesTheLibraryAndALaterProbeTriesAgain) {
  loader.tag = &wrong_tag;
  EXPECT_FALSE(probe_form_extension_library(loader, u"C:\\Prog"));
  EXPECT_EQ(loader.frees, 1);
  loader.tag = &right_tag;
  EXPECT_TRUE(probe_form_extension_library(loader, u"C:\\Prog"));
  EXPECT_EQ(loader.last_path, u"C:\\Prog\\PelmoraFE.dll");
  EXPECT_NE(form_extension_attribute_parser(), nullptr);
  const int reads = loader.version_reads;
  EXPECT_TRUE(probe_form_extension_library(loader, u"C:\\Other"));
  EXPECT_EQ(loader.version_reads, reads) << "bound once, answered at once";
  EXPECT_EQ(loader.frees, 1);
}

TEST_F(FormExtensionProbe, RecordFromTheApplicationState) {
  FormModuleEnvironment environment;
  environment.base_path = u"C:\\Base";
  environment.configuration_source_name = "Src";
  environment.profile_texts[0] = "a";
  environment.program_folder = "C:\\Prog";
  environment.alternative_runtime_folder = "C:\\Alt";
  environment.alternative_runtime_mode = true;
  std::u16string caption;
  environment.system_caption = &caption;
  FormModuleContextInfo record;
  record.computer_name = "stale";
  init_form_module_context(record, nullptr, &environment, loader);
  EXPECT_EQ(loader.version_reads, 0) << "no probe in the alternative runtime mode";
  EXPECT_EQ(record.base_path, "C:\\Base");
  EXPECT_EQ(record.configuration_name, "Src");
  EXPECT_EQ(record.profile_texts[0], "a");
  EXPECT_EQ(record.program_folder, "C:\\Alt");
  EXPECT_EQ(record.computer_name, "");
  std::string out;
  EXPECT_TRUE(record.set_system_caption(out, "Заголовок"));
  EXPECT_EQ(caption, u"Заголовок");

  environment.alternative_runtime_mode = false;
  init_form_module_context(record, nullptr, &environment, loader);
  EXPECT_GT(loader.version_reads, 0);
  EXPECT_EQ(record.program_folder, "C:\\Prog");

  init_form_module_context(record, nullptr, nullptr, loader);
  EXPECT_FALSE(record.set_system_caption(out, "x")) << "no application state";
}

}  // namespace
}  // namespace pelmora77::forms
