#include "host/launcher/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>

#include "base/panic.h"

namespace recomp {

Sha256Digest sha256_digest(std::span<const u8> bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  // Fails only when libcrypto can't allocate or has no SHA-256 (a broken
  // configuration): no digest to give.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    char reason[256] = "no reason given";
    if (const unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
    panic(std::string("libcrypto couldn't compute a SHA-256 digest: ") + reason);
  }
  return digest;
}

}  // namespace recomp
