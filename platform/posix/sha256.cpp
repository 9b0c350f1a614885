#include "platform/sha256.h"

#include <openssl/evp.h>

namespace pelmora77::platform {

Sha256Status sha256(const uint8_t* data, size_t size, std::array<uint8_t, 32>& digest) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return Sha256Status::unavailable;
  unsigned int length = 0;
  const bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
                  (size == 0 || EVP_DigestUpdate(context, data, size) == 1) &&
                  EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == 32;
  EVP_MD_CTX_free(context);
  return ok ? Sha256Status::ok : Sha256Status::failed;
}

}  // namespace pelmora77::platform
