// Counted-field text encoding: each field is the decimal count of its UTF-16 units, ":" and the
// field itself, with nothing between fields ("3:abc5:defgh"). Any text, separators included, fits
// in a field without escaping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pelmora77 {

// Appends one counted field to text.
void write_counted_field(std::u16string& text, std::u16string_view field);

// Reads counted fields one after another. The first malformed field (no digits, no ":", a count
// beyond the text) clears ok(), and every later read then fails too, so callers read all fields
// and test ok() once.
class TextScanner {
 public:
  explicit TextScanner(std::u16string text) : text_(std::move(text)) {}

  // Assigns the next field to out; leaves out alone and clears ok() on failure.
  void read_counted_field(std::u16string& out);

  bool ok() const { return ok_; }
  // Puts the scanner in its error state; for readers that find a well-framed field whose text
  // they cannot accept.
  void fail() { ok_ = false; }
  size_t position() const { return position_; }

 private:
  bool ok_ = true;
  std::u16string text_;
  size_t position_ = 0;
};

}  // namespace pelmora77
