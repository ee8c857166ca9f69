/*
 * Provides the BLAKE2b-512 hash and the Ed25519 check through libgcrypt. Both functions first run
 * a one-time library setup, so callers have no initialisation step to remember. The signature
 * check describes key, signature and message as three S-expressions and passes them to the library
 * in one call.
 */
#include "shell/updater/signing_crypto.h"

#include <gcrypt.h>

#include <mutex>

#include "base/log.h"

namespace velmora::updater::crypto {
namespace {

void ensure_gcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only public keys and hashes here: no secure memory is needed.
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) log_line("libgcrypt is older than the build's headers");
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

// Owns one S-expression. gcry_sexp_release ignores null, so when ed25519_verify returns early
// after a failed build, the expressions already built are freed and the others cost nothing.
struct Sexp {
  gcry_sexp_t value = nullptr;
  ~Sexp() { gcry_sexp_release(value); }
};

}  // namespace

std::array<unsigned char, kDigestBytes> blake2b_512(std::string_view data) {
  ensure_gcrypt();
  std::array<unsigned char, kDigestBytes> digest{};
  gcry_md_hash_buffer(GCRY_MD_BLAKE2B_512, digest.data(), data.data(), data.size());
  return digest;
}

bool ed25519_verify(const unsigned char (&signature)[kSignatureBytes], std::string_view message,
                    const std::array<unsigned char, kPublicKeyBytes>& public_key) {
  ensure_gcrypt();
  Sexp key, sig, data;
  // The raw message, as Ed25519 signs it (the "eddsa" flag: no hashing before the scheme's own).
  if (gcry_sexp_build(&key.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", static_cast<int>(public_key.size()),
                      public_key.data()) != 0 ||
      gcry_sexp_build(&sig.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature, 32, signature + 32) != 0 ||
      gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))", static_cast<int>(message.size()),
                      message.data()) != 0) {
    return false;
  }
  // Zero is the library's only success code; a wrong signature and an internal error both come
  // back as false.
  return gcry_pk_verify(sig.value, data.value, key.value) == 0;
}

}  // namespace velmora::updater::crypto
