// Counted-field writing and reading.
#include "core/text/counted_field.h"

namespace pelmora77 {

void write_counted_field(std::u16string& text, std::u16string_view field) {
  std::u16string digits;
  size_t count = field.size();
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + count % 10));
    count /= 10;
  } while (count != 0);
  text += digits;
  text += u':';
  text += field;
}

void TextScanner::read_counted_field(std::u16string& out) {
  if (!ok_) return;
  size_t pos = position_;
  size_t count = 0;
  const size_t digits_start = pos;
  // The count is checked against the text's length at every digit, so it can never overflow.
  while (pos < text_.size() && text_[pos] >= u'0' && text_[pos] <= u'9') {
    count = count * 10 + static_cast<size_t>(text_[pos] - u'0');
    ++pos;
    if (count > text_.size()) {
      ok_ = false;
      return;
    }
  }
  if (pos == digits_start || pos >= text_.size() || text_[pos] != u':') {
    ok_ = false;
    return;
  }
  ++pos;
  if (text_.size() - pos < count) {
    ok_ = false;
    return;
  }
  out.assign(text_, pos, count);
  position_ = pos + count;
}

}  // namespace pelmora77
