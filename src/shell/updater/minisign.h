#pragma once
// minisign public keys and signatures (Ed25519); the primitives are in signing_crypto.h.
#include <array>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace velmora::updater {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};

  // Accepts the updater setting (the public key file text, base64-encoded: 152 characters),
  // the key file text itself, or its bare key line ("RWQ...", 56 characters).
  [[nodiscard]] static Result<MinisignKey> parse(std::string_view text);
  // The id as a minisign key file's comment shows it: upper-case hex.
  [[nodiscard]] std::string key_id_hex() const;
};

// Checks a .minisig text against `data`: the signature over the data (BLAKE2b-512 prehashed
// "ED", or legacy raw "Ed"), the key id, and the global signature over the trusted comment.
// The trusted comment once all of it has verified: the only text of a signature that the
// key vouches for.
[[nodiscard]] Result<std::string> verified_trusted_comment(const MinisignKey& key, std::string_view data, std::string_view minisig_text);

// A release record carries the .minisig text base64-encoded; the plain text is accepted too.
[[nodiscard]] Result<std::string> decode_record_signature(std::string_view signature);

}  // namespace velmora::updater
