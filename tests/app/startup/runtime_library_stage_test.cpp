// The runtime-library stage of a configuration-file session over the state: the built library
// is bound from the program folder, its entries listed and its detail kept as the runtime note;
// the global module is then read through it, and each way that read fails has its code.
#include "app/startup/stages/runtime_library_binding_stage.h"

#include <gtest/gtest.h>

#include "app/startup/runtime_library_stage.h"
#include "app/startup/stages/read_md_global_module.h"
#include "core/text/text.h"
#include "metadata/compound/cp1251_encoder.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/runtime_library_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

std::u16string library_folder() {
  const std::u16string path = test::built_library_path(PELMORA_RUNTIME_LIBRARY);
  return path.substr(0, path.find_last_of(u"/\\"));
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

void write_base(const std::filesystem::path& folder, const std::vector<uint8_t>& module) {
  test::CompoundFileWriter writer;
  writer.add_stream(u"TypedText/ModuleText_Number1/MD Programm text", module);
  writer.add_stream(u"Metadata/Main MetaData Stream", std::string("{}"));
  test::write_file(folder / "1Zu7.MD", test::text(writer.write().bytes));
}

TEST(RuntimeLibraryStage, BindsListsAndReadsTheGlobalModule) {
  const std::u16string module_text =
      u"Перем Счётчик Экспорт;\r\nПроцедура ПриНачалеРаботыСистемы()\r\n";
  const std::vector<uint8_t> module =
      test::deflate_stored(bytes_of(text::encode_cp1251(module_text)));
  test::TempDir base;
  write_base(base.path(), module);

  test::FakeUserRegistry registry;
  State state(registry);
  state.program_folder = library_folder();
  std::string text;
  std::string error;
  EXPECT_FALSE(read_md_global_module(state, &text, &error));
  EXPECT_EQ(error, "md-global-module-unavailable");

  std::u16string message = u"old";
  ASSERT_TRUE(run_runtime_library_binding_stage(state, {test::wide(base.path()), u"База"},
                                                state.mode, true, &message));
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(state.runtime_binding.bound);
  EXPECT_TRUE(state.runtime_binding.exclusive);
  EXPECT_EQ(state.runtime_binding.entries.size(), 5u);
  EXPECT_EQ(state.runtime_note, state.runtime_binding.detail);
  EXPECT_NE(state.runtime_note.find(u"authority=MD; forced=no; cfb-streams=2"),
            std::u16string::npos);

  ASSERT_TRUE(read_md_global_module(state, &text, &error)) << error;
  EXPECT_EQ(text, utf16_to_utf8(module_text));
  EXPECT_TRUE(error.empty());

  // Forced MD authority is carried in the mode text; binding again replaces the binding.
  state.force_md_authority = true;
  ASSERT_TRUE(bind_runtime_library(state, test::wide(base.path()), state.mode, false, 2));
  EXPECT_NE(state.runtime_binding.detail.find(u"forced=yes"), std::u16string::npos);
  EXPECT_FALSE(read_md_global_module(state, &text, &error));  // not listed after a rebinding
  EXPECT_EQ(error, "md-global-module-unavailable");
}

TEST(RuntimeLibraryStage, AGlobalModuleThatIsNotDeflatedOrABaseWithoutTheLibraryFail) {
  test::TempDir base;
  write_base(base.path(), bytes_of("not deflated at all"));
  test::FakeUserRegistry registry;
  State state(registry);
  state.program_folder = library_folder();
  std::u16string message;
  ASSERT_TRUE(run_runtime_library_binding_stage(state, {test::wide(base.path()), u""}, state.mode,
                                                false, &message));
  std::string text = "stale";
  std::string error;
  EXPECT_FALSE(read_md_global_module(state, &text, &error));
  EXPECT_EQ(error, "md-global-module-decode-failed");
  EXPECT_TRUE(text.empty());

  test::TempDir empty;
  state.program_folder = test::wide(empty.path());
  EXPECT_FALSE(run_runtime_library_binding_stage(state, {test::wide(base.path()), u""}, state.mode,
                                                 false, &message));
  EXPECT_EQ(state.runtime_binding.library, nullptr);
  EXPECT_FALSE(state.runtime_binding.bound);
}

}  // namespace
}  // namespace pelmora77
