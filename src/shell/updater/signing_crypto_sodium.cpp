/*
 * Provides the BLAKE2b-512 hash and the Ed25519 check through libsodium, each after a one-time
 * initialisation that the first call triggers.
 */
#include "shell/updater/signing_crypto.h"

#include <sodium.h>

#include <mutex>

#include "base/log.h"

namespace velmora::updater::crypto {
namespace {

// libsodium reads and writes these lengths through bare pointers, so a differing array size must
// stop the build.
static_assert(kSignatureBytes == crypto_sign_BYTES && kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES &&
              kDigestBytes == crypto_generichash_BYTES_MAX);

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init returns 1 when already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) log_line("libsodium failed to initialise");
  });
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::array<unsigned char, kDigestBytes> blake2b_512(std::string_view data) {
  ensure_sodium();
  std::array<unsigned char, kDigestBytes> digest{};
  // The null key of length zero selects the unkeyed hash.
  crypto_generichash(digest.data(), digest.size(), bytes(data), data.size(), nullptr, 0);
  return digest;
}

bool ed25519_verify(const unsigned char (&signature)[kSignatureBytes], std::string_view message,
                    const std::array<unsigned char, kPublicKeyBytes>& public_key) {
  ensure_sodium();
  return crypto_sign_verify_detached(signature, bytes(message), message.size(), public_key.data()) == 0;
}

}  // namespace velmora::updater::crypto
