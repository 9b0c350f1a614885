// Fuzzes the form text parser with arbitrary text: it must always return a description, valid
// with its frame size set or invalid with one of its own error texts and, after a damaged
// record, no controls; never a crash, a hang or an out-of-bounds read. Input bytes are widened
// to UTF-16 units; the top bytes stand for the section words and the units the parser treats
// specially, so that the fuzzer reaches the records behind the headers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "metadata/forms/list_header_layout.h"
#include "metadata/forms/object_form.h"

namespace {

using namespace pelmora77::form;

void append_widened(std::u16string& text, uint8_t byte) {
  static const char16_t* const kWords[] = {u"{\"Frame\",\n",
                                           u"{\"Browser\",\"1\",\"2\",\n",
                                           u"{\"Fixed\",\n",
                                           u"{\"Controls\",\n",
                                           u"{\"Cnt_Ver\",\"1\"}\n",
                                           u"{\"Multicolumn\"}\n",
                                           u"\"browse\"",
                                           u"\"1342242816\"",
                                           u"\"RADIO\"",
                                           u"\"100\"",
                                           u"\"-5\"",
                                           u"\"\"",
                                           u"\u0401",
                                           u"\u3000",
                                           u"}\n",
                                           u"\"Пиктограмма\""};
  if (byte >= 0xF0) {
    text += kWords[byte - 0xF0];
    return;
  }
  text.push_back(static_cast<char16_t>(byte));
}

bool own_error(const std::u16string& error) {
  return error.starts_with(u"форма объекта повреждена: ") ||
         error == u"форма объекта не распознана: элементы формы отсутствуют";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) append_widened(text, data[i]);
  const ObjectFormDescription form = parse_object_form(text, u"object", u"form", u"fuzz");
  if (form.valid) {
    if (!form.error.empty() || form.frame_width <= 0 || form.frame_height <= 0) std::abort();
    const ListHeaderLayout layout = build_list_header_layout(form, -1);
    list_header_visibility(layout, form.controls.size(), [](int32_t) { return std::nullopt; });
    return 0;
  }
  if (!own_error(form.error)) std::abort();
  if (form.error.starts_with(u"форма объекта повреждена: ") && !form.controls.empty()) {
    std::abort();
  }
  return 0;
}
