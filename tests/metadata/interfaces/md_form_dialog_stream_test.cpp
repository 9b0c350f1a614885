// The parts of reading a configuration form that need no library: the entry path of a form's
// dialog stream and the length framing around its text.
#include "metadata/interfaces/md_form_dialog_stream.h"

#include <gtest/gtest.h>

namespace pelmora77::form {
namespace {

TEST(MdFormDialogStream, EntryPathRepeatsTheKindWordBeforeTheNumber) {
  struct Case {
    std::u16string kind;
    std::u16string number;
    std::u16string path;
  } cases[] = {
      {u"SubList", u"7", u"SubList/SubList_Number7/WorkBook/Dialog Stream"},
      {u"Document", u"12", u"Document/Document_Number12/WorkBook/Dialog Stream"},
      {u"Subconto", u"3", u"Subconto/Subconto_Number3/WorkBook/Dialog Stream"},
      {u"Journal", u"100", u"Journal/Journal_Number100/WorkBook/Dialog Stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(md_form_dialog_entry_path(c.kind, c.number), c.path);
}

std::vector<uint8_t> framed(std::vector<uint8_t> prefix, size_t payload) {
  for (size_t i = 0; i < payload; ++i) prefix.push_back(static_cast<uint8_t>('a' + i % 26));
  return prefix;
}

TEST(MdFormDialogStream, LengthPrefixMustMatchTheRestOfTheEntryExactly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> entry;
    std::optional<size_t> text_size;
  } cases[] = {
      {"one-byte length", framed({5}, 5), 5},
      {"one byte too many", framed({5}, 6), std::nullopt},
      {"one byte too few", framed({5}, 4), std::nullopt},
      {"zero length", framed({0}, 0), 0},
      {"empty entry", {}, std::nullopt},
      {"16-bit length 256", framed({0xFF, 0x00, 0x01}, 256), 256},
      {"16-bit length for a short text", framed({0xFF, 0x03, 0x00}, 3), 3},
      {"16-bit length cut short", {0xFF, 0x00}, std::nullopt},
      {"16-bit length disagrees", framed({0xFF, 0x00, 0x01}, 255), std::nullopt},
      {"32-bit length", framed({0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00}, 4), 4},
      {"32-bit length of a long text", framed({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, 65536),
       65536},
      {"32-bit length cut short", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}, std::nullopt},
      {"32-bit length disagrees", framed({0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00}, 4),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = unwrap_dialog_stream(c.entry);
    ASSERT_EQ(text.has_value(), c.text_size.has_value());
    if (!text) continue;
    ASSERT_EQ(text->size(), *c.text_size);
    EXPECT_TRUE(std::equal(text->begin(), text->end(), c.entry.end() - *c.text_size));
  }
}

TEST(MdFormDialogStream, WithoutALibraryNothingIsReadAndTheSlotStays) {
  ObjectFormDescription slot;
  slot.object_name = u"previous";
  const auto never = [](platform::SharedLibraryHandle, uint32_t, uint64_t, std::vector<uint8_t>*,
                        uint64_t*) -> bool {
    ADD_FAILURE() << "read without an entry finder";
    return false;
  };
  EXPECT_FALSE(read_md_form_dialog(nullptr, never, u"Товары", u"SubList", u"7", slot));
  EXPECT_EQ(slot.object_name, u"previous");
}

}  // namespace
}  // namespace pelmora77::form
