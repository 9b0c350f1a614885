#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <vector>

namespace pelmora77::platform {
namespace {

bool read_length_property(BCRYPT_ALG_HANDLE algorithm, LPCWSTR name, DWORD& value) {
  ULONG written = 0;
  return BCRYPT_SUCCESS(BCryptGetProperty(algorithm, name, reinterpret_cast<PUCHAR>(&value),
                                          sizeof value, &written, 0)) &&
         written == sizeof value;
}

}  // namespace

Sha256Status sha256(const uint8_t* data, size_t size, std::array<uint8_t, 32>& digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return Sha256Status::unavailable;
  }
  DWORD object_length = 0;
  DWORD digest_length = 0;
  if (!read_length_property(algorithm, BCRYPT_OBJECT_LENGTH, object_length) ||
      !read_length_property(algorithm, BCRYPT_HASH_LENGTH, digest_length) ||
      digest_length != digest.size()) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return Sha256Status::unavailable;
  }
  std::vector<UCHAR> object(object_length);
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(
      BCryptCreateHash(algorithm, &hash, object.data(), object_length, nullptr, 0, 0));
  // CNG takes ULONG lengths: hash large inputs in pieces.
  for (size_t done = 0; ok && done < size;) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(size - done, 0x40000000));
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(data + done), piece, 0));
    done += piece;
  }
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), digest_length, 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok ? Sha256Status::ok : Sha256Status::failed;
}

}  // namespace pelmora77::platform
