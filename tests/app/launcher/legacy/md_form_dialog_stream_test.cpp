// Configuration forms read through the built runtime library into the state's form slot, from
// a configuration file written by the test's compound-file writer: framings, missing and
// damaged entries, empty arguments and a library without the entry finder.
#include "app/launcher/legacy/md_form_dialog_stream.h"

#include <gtest/gtest.h>

#include "metadata/compound/cp1251_encoder.h"
#include "metadata/interfaces/md_form_dialog_stream.h"
#include "metadata/interfaces/runtime_library_exports.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/runtime_library_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

// A record of `count` quoted fields, empty except the given ones.
std::u16string record(size_t count, const std::vector<std::pair<size_t, std::u16string>>& values) {
  std::vector<std::u16string> fields(count);
  for (const auto& [index, value] : values) fields[index] = value;
  std::u16string line = u"{";
  for (size_t i = 0; i < count; ++i) line += (i > 0 ? u",\"" : u"\"") + fields[i] + u"\"";
  return line + u"}\n";
}

// A form with one text field named after the caption's first word.
std::u16string form_text(const std::u16string& caption, const std::u16string& field) {
  return u"{\"Frame\",\n" + record(25, {{0, u"3"}, {14, u"200"}, {15, u"100"}, {16, caption}}) +
         u"}\n" + u"{\"Controls\",\n" +
         record(20, {{0, field},
                     {1, u"1DAVED"},
                     {2, u"1342177280"},
                     {3, u"5"},
                     {4, u"5"},
                     {5, u"60"},
                     {6, u"12"},
                     {12, field},
                     {14, u"S"}}) +
         u"}\n";
}

std::vector<uint8_t> framed(const std::u16string& text) {
  const std::string bytes = text::encode_cp1251(text);
  std::vector<uint8_t> entry;
  if (bytes.size() < 0xFF) {
    entry.push_back(static_cast<uint8_t>(bytes.size()));
  } else {
    entry = {0xFF, static_cast<uint8_t>(bytes.size()), static_cast<uint8_t>(bytes.size() >> 8)};
  }
  entry.insert(entry.end(), bytes.begin(), bytes.end());
  return entry;
}

class MdFormDialogStream : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CompoundFileWriter writer;
    short_text_ = form_text(u"Товары", u"Код");
    long_text_ = form_text(u"Документ " + std::u16string(300, u'Ж'), u"Номер");
    ASSERT_LT(text::encode_cp1251(short_text_).size(), 0xFFu);
    writer.add_stream(u"SubList/SubList_Number7/WorkBook/Dialog Stream", framed(short_text_));
    writer.add_stream(u"Document/Document_Number12/WorkBook/Dialog Stream", framed(long_text_));
    auto wrong = framed(short_text_);
    wrong.push_back('x');
    writer.add_stream(u"Journal/Journal_Number3/WorkBook/Dialog Stream", wrong);
    writer.add_stream(u"Subconto/Subconto_Number4/WorkBook/Dialog Stream",
                      framed(short_text_ + u"{"));
    writer.add_stream(u"Subconto/Subconto_Number5/WorkBook/Dialog Stream", std::string());
    std::vector<uint8_t> huge(form::kMaxDialogStreamSize + 1, ' ');
    huge[0] = 0xFF;
    writer.add_stream(u"Subconto/Subconto_Number6/WorkBook/Dialog Stream", huge);
    test::write_file(base_ / "1Zu7.MD", test::text(writer.write().bytes));

    library_ = platform::load_shared_library(test::built_library_path(PELMORA_RUNTIME_LIBRARY));
    ASSERT_NE(library_, nullptr);
    const auto open = reinterpret_cast<runtime_library::SnapshotOpenFunction>(
        platform::find_export_by_ordinal(library_, runtime_library::kSnapshotOpenOrdinal));
    ASSERT_NE(open, nullptr);
    const std::u16string folder = test::wide(base_.path());
    ASSERT_EQ(open(folder.c_str(), u"DOVORUZUDI;authority=MD", 0, nullptr, 0), 0);
  }
  void TearDown() override {
    if (auto close = reinterpret_cast<runtime_library::SnapshotCloseFunction>(
            platform::find_export_by_ordinal(library_, runtime_library::kSnapshotCloseOrdinal))) {
      close();
    }
    platform::free_shared_library(library_);
  }

  test::TempDir base_;
  platform::SharedLibraryHandle library_ = nullptr;
  std::u16string short_text_;
  std::u16string long_text_;
};

TEST_F(MdFormDialogStream, ReadsWellFramedFormsAndLeavesTheSlotAloneWhenNothingWasRead) {
  struct Case {
    const char* name;
    std::u16string object;
    std::u16string kind;
    std::u16string number;
    bool ok;
    bool slot_replaced;
    std::u16string control;  // of the stored description
  } cases[] = {
      {"one-byte length", u"Товары", u"SubList", u"7", true, true, u"Код"},
      {"16-bit length", u"Приход", u"Document", u"12", true, true, u"Номер"},
      {"length disagrees", u"Журнал", u"Journal", u"3", false, false, u""},
      {"unbalanced text", u"Товары", u"Subconto", u"4", false, true, u""},
      {"empty entry", u"Товары", u"Subconto", u"5", false, false, u""},
      {"above 4 MiB", u"Товары", u"Subconto", u"6", false, false, u""},
      {"no such entry", u"Товары", u"Subconto", u"99", false, false, u""},
      {"kind word in other case", u"Товары", u"sublist", u"7", false, false, u""},
      {"no kind word", u"Товары", u"", u"7", false, false, u""},
      {"no object name", u"", u"SubList", u"7", false, false, u""},
      {"no number", u"Товары", u"SubList", u"", false, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeUserRegistry registry;
    State state(registry);
    // The state owns its reference of the library and releases it when it is destroyed.
    state.runtime_binding.library =
        platform::load_shared_library(test::built_library_path(PELMORA_RUNTIME_LIBRARY));
    state.md_form.object_name = u"previous";
    EXPECT_EQ(read_md_form_dialog_stream(state, c.object, c.kind, c.number), c.ok);
    if (!c.slot_replaced) {
      EXPECT_EQ(state.md_form.object_name, u"previous");
      continue;
    }
    const form::ObjectFormDescription& form = state.md_form;
    EXPECT_EQ(form.object_name, c.object);
    EXPECT_EQ(form.form_name, c.number);
    EXPECT_EQ(form.valid, c.ok);
    if (!c.ok) {
      EXPECT_EQ(form.error.rfind(u"форма объекта повреждена: ", 0), 0u);
      continue;
    }
    ASSERT_EQ(form.controls.size(), 1u);
    EXPECT_EQ(form.controls[0].name, c.control);
    EXPECT_EQ(form.controls[0].location.source, form::md_form_dialog_entry_path(c.kind, c.number));
  }
}

TEST_F(MdFormDialogStream, ALibraryWithoutTheEntryFinderAnswersFalseWithoutTouchingTheSlot) {
  test::FakeUserRegistry registry;
  State state(registry);
  state.md_form.object_name = u"previous";
  EXPECT_FALSE(read_md_form_dialog_stream(state, u"Товары", u"SubList", u"7"));
#ifndef _WIN32
  // A loaded library that publishes no ordinals.
  platform::SharedLibraryHandle other = platform::load_shared_library(u"libm.so.6");
  ASSERT_NE(other, nullptr);
  state.runtime_binding.library = other;
  EXPECT_FALSE(read_md_form_dialog_stream(state, u"Товары", u"SubList", u"7"));
#endif
  EXPECT_EQ(state.md_form.object_name, u"previous");
}

}  // namespace
}  // namespace pelmora77
