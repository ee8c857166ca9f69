#pragma once
// The two primitives a minisign signature needs, from the system's crypto library:
// libsodium on Linux (signing_crypto_sodium.cpp), libgcrypt on Windows
// (signing_crypto_gcrypt.cpp). Everything else of minisign is in minisign.cpp.
#include <array>
#include <cstddef>
#include <string_view>

namespace velmora::updater::crypto {

inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kDigestBytes = 64;

// BLAKE2b-512 without a key.
[[nodiscard]] std::array<unsigned char, kDigestBytes> blake2b_512(std::string_view data);

// Whether `signature` is a valid Ed25519 signature of `message` by `public_key`.
[[nodiscard]] bool ed25519_verify(const unsigned char (&signature)[kSignatureBytes], std::string_view message,
                                  const std::array<unsigned char, kPublicKeyBytes>& public_key);

}  // namespace velmora::updater::crypto
