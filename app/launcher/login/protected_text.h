// A secret text (the password of the session) kept encrypted in memory for this process only:
// it is readable only through a short-lived RevealedText, and every plain copy the holder makes
// is wiped before its memory is given back. Move-only, so that no second copy exists by accident.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77 {

// Overwrites the text's units and empties it.
void wipe_text(std::u16string& text);

// A plain copy of a protected text for the moment it is used; wiped when it goes.
class RevealedText {
 public:
  RevealedText() = default;
  ~RevealedText() { wipe_text(text_); }
  RevealedText(const RevealedText&) = delete;
  RevealedText& operator=(const RevealedText&) = delete;

  const std::u16string& text() const { return text_; }

 private:
  friend class ProtectedText;
  // Builds the text in place from decrypted bytes, so that no moved-from copy is left behind.
  RevealedText(const uint8_t* bytes, size_t units);
  std::u16string text_;
};

class ProtectedText {
 public:
  ProtectedText() = default;
  ~ProtectedText() { clear(); }
  ProtectedText(ProtectedText&& other) noexcept;
  ProtectedText& operator=(ProtectedText&& other) noexcept;
  ProtectedText(const ProtectedText&) = delete;
  ProtectedText& operator=(const ProtectedText&) = delete;

  // Takes the text and wipes the caller's copy. False when the system would not protect it:
  // then nothing is held (a secret is never kept in the clear).
  bool assign(std::u16string& text);
  // True once a text is held (an empty password counts as held).
  bool held() const { return held_; }
  // The plain text; empty when none is held or it could not be read back.
  RevealedText reveal() const;
  // Wipes what is held.
  void clear();

  // The encrypted bytes as they sit in memory (for tests that look for the plain text there).
  const std::vector<uint8_t>& stored_bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;  // the units' bytes padded to whole blocks, encrypted
  size_t units_ = 0;
  bool held_ = false;
};

}  // namespace pelmora77
