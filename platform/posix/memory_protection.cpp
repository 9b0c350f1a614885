// Process-bound memory protection natively: AES-256 over whole blocks with a random key made
// once per process and never written anywhere.
#include "platform/memory_protection.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace pelmora77::platform {
namespace {

struct ProcessKey {
  std::array<uint8_t, 32> bytes{};
  bool ready = false;
};

const ProcessKey& process_key() {
  static ProcessKey key;
  static std::once_flag once;
  std::call_once(once, [] { key.ready = RAND_bytes(key.bytes.data(), 32) == 1; });
  return key;
}

bool transform(void* data, size_t size, bool encrypt) {
  if (size == 0 || size % kMemoryProtectionBlock != 0 || size > 0x7FFFFFF0u) return false;
  const ProcessKey& key = process_key();
  if (!key.ready) return false;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  int written = 0;
  // Blocks are transformed in place; nothing is written until the whole call succeeded, so a
  // failure leaves the buffer as it was.
  bool ok = EVP_CipherInit_ex(context, EVP_aes_256_ecb(), nullptr, key.bytes.data(), nullptr,
                              encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(context, 0) == 1;
  if (ok) {
    ok = EVP_CipherUpdate(context, bytes, &written, bytes, static_cast<int>(size)) == 1 &&
         static_cast<size_t>(written) == size;
  }
  EVP_CIPHER_CTX_free(context);
  return ok;
}

}  // namespace

bool protect_process_memory(void* data, size_t size) { return transform(data, size, true); }
bool unprotect_process_memory(void* data, size_t size) { return transform(data, size, false); }

}  // namespace pelmora77::platform
