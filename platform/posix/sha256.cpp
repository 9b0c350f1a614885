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

namespace pelmora77::platform {

struct Sha256Stream::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256Stream::Sha256Stream() : state_(new State) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr) return;
  status_ = EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1 ? Sha256Status::ok
                                                                           : Sha256Status::failed;
}

Sha256Stream::~Sha256Stream() {
  if (state_->context != nullptr) EVP_MD_CTX_free(state_->context);
  delete state_;
}

bool Sha256Stream::update(const uint8_t* data, size_t size) {
  if (status_ != Sha256Status::ok) return false;
  if (size != 0 && EVP_DigestUpdate(state_->context, data, size) != 1)
    status_ = Sha256Status::failed;
  return status_ == Sha256Status::ok;
}

bool Sha256Stream::finish(std::array<uint8_t, 32>& digest) {
  if (status_ != Sha256Status::ok) return false;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != 32) {
    status_ = Sha256Status::failed;
  }
  return status_ == Sha256Status::ok;
}

}  // namespace pelmora77::platform
