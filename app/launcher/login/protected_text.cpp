// The protected secret text: encrypted with the platform's process-bound memory protection.
#include "app/launcher/login/protected_text.h"

#include <cstring>

#include "metadata/compound/md5.h"
#include "platform/memory_protection.h"

namespace pelmora77 {

void wipe_text(std::u16string& text) {
  if (!text.empty()) users_file::secure_wipe(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

ProtectedText::ProtectedText(ProtectedText&& other) noexcept
    : bytes_(std::move(other.bytes_)), units_(other.units_), held_(other.held_) {
  other.bytes_.clear();
  other.units_ = 0;
  other.held_ = false;
}

ProtectedText& ProtectedText::operator=(ProtectedText&& other) noexcept {
  if (this == &other) return *this;
  clear();
  bytes_ = std::move(other.bytes_);
  units_ = other.units_;
  held_ = other.held_;
  other.bytes_.clear();
  other.units_ = 0;
  other.held_ = false;
  return *this;
}

bool ProtectedText::assign(std::u16string& text) {
  clear();
  const size_t plain = text.size() * sizeof(char16_t);
  const size_t block = platform::kMemoryProtectionBlock;
  // At least one block, so that an empty password is held like any other.
  std::vector<uint8_t> bytes((plain / block + 1) * block, 0);
  if (plain != 0) std::memcpy(bytes.data(), text.data(), plain);
  const size_t units = text.size();
  wipe_text(text);
  if (!platform::protect_process_memory(bytes.data(), bytes.size())) {
    users_file::secure_wipe(bytes.data(), bytes.size());
    return false;
  }
  bytes_ = std::move(bytes);
  units_ = units;
  held_ = true;
  return true;
}

RevealedText::RevealedText(const uint8_t* bytes, size_t units) {
  text_.reserve(units + 1);  // one allocation: growth leaves no plain copy behind
  text_.resize(units);
  if (units != 0) std::memcpy(text_.data(), bytes, units * sizeof(char16_t));
}

RevealedText ProtectedText::reveal() const {
  if (!held_) return RevealedText();
  std::vector<uint8_t> bytes = bytes_;
  if (!platform::unprotect_process_memory(bytes.data(), bytes.size())) {
    users_file::secure_wipe(bytes.data(), bytes.size());
    return RevealedText();
  }
  // The decrypted bytes are wiped when this object goes, after the text has been built.
  struct Wipe {
    std::vector<uint8_t>& bytes;
    ~Wipe() { users_file::secure_wipe(bytes.data(), bytes.size()); }
  } wipe{bytes};
  return RevealedText(bytes.data(), units_);
}

void ProtectedText::clear() {
  if (!bytes_.empty()) users_file::secure_wipe(bytes_.data(), bytes_.size());
  bytes_.clear();
  units_ = 0;
  held_ = false;
}

}  // namespace pelmora77
