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
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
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

namespace pelmora77::platform {

struct Sha256Stream::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;
};

Sha256Stream::Sha256Stream() : state_(new State) {
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    state_->algorithm = nullptr;
    return;
  }
  DWORD object_length = 0;
  if (!read_length_property(state_->algorithm, BCRYPT_OBJECT_LENGTH, object_length)) return;
  state_->object.resize(object_length);
  status_ = BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, state_->object.data(),
                                            object_length, nullptr, 0, 0))
                ? Sha256Status::ok
                : Sha256Status::failed;
}

Sha256Stream::~Sha256Stream() {
  if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
  delete state_;
}

bool Sha256Stream::update(const uint8_t* data, size_t size) {
  for (size_t done = 0; status_ == Sha256Status::ok && done < size;) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(size - done, 0x40000000));
    if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, const_cast<PUCHAR>(data + done), piece, 0))) {
      status_ = Sha256Status::failed;
    }
    done += piece;
  }
  return status_ == Sha256Status::ok;
}

bool Sha256Stream::finish(std::array<uint8_t, 32>& digest) {
  if (status_ != Sha256Status::ok) return false;
  if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), 32, 0))) {
    status_ = Sha256Status::failed;
  }
  return status_ == Sha256Status::ok;
}

}  // namespace pelmora77::platform
