/*
 * Reads minisign public keys and checks signatures made with them. MinisignKey::parse reduces the
 * accepted key forms to an id and 32 key bytes, and decode_record_signature yields the four-line
 * signature text that verified_trusted_comment takes apart. That function settles format and key
 * id first, then verifies two signatures with the same key: one over the data, one over the first
 * signature plus the trusted comment. The comment is returned only when both match. Parsing works
 * on views into the caller's text, while results are copies.
 */
#include "shell/updater/minisign.h"

#include "shell/updater/signing_crypto.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace velmora::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Standard base64 (RFC 4648, padded); nullopt on any stray character.
std::optional<std::string> base64_decode(std::string_view text) {
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two '=' count as padding. A third, as in "A===", stays among the data characters and
  // is refused by value().
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const int v = value(text[i]);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(v);
    // Four characters of 6 bits make 24 bits, which is three whole bytes.
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // The padded tail: 2 or 3 characters, whose unused low bits must be zero.
  if (count == 2) {
    // Two characters carry 12 bits for one byte. "QQ==" gives 0x410, whose low four bits are zero,
    // and so 'A'; "QR==" gives 0x411 and is refused, so that each byte string has a single
    // accepted spelling.
    if ((bits & 0x0F) != 0) return std::nullopt;
    out += static_cast<char>((bits >> 4) & 0xFF);
  } else if (count == 3) {
    // Three characters carry 18 bits for two bytes, leaving two spare: "QUI=" decodes to "AB".
    if ((bits & 0x03) != 0) return std::nullopt;
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  } else if (count != 0) {
    return std::nullopt;
  }
  return out;
}

// Lines of a minisign file; a final newline does not start an empty line and CRLF is accepted.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    // Only one '\r' goes; other trailing blanks stay, since in the trusted comment they are signed
    // text. "a\r\nb\n" yields "a" and "b".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string hex_id(const unsigned char* id) {
  // As in a minisign key file's comment: the 8 bytes read little-endian, printed in hex.
  std::uint64_t value = 0;
  // Starting at the last byte makes id[0] the lowest: 78 56 34 12 00 00 00 00 prints as
  // "12345678", with leading zeros dropped. Sixteen digits and the terminator fill buf at most.
  for (int i = 7; i >= 0; --i) value = (value << 8) | id[i];
  char buf[17];
  std::snprintf(buf, sizeof buf, "%" PRIX64, value);
  return buf;
}

AppError bad_key(std::string_view why) { return AppError::of<Err::UpdateKeyInvalid>(why); }
AppError bad_signature(std::string_view why) { return AppError::of<Err::UpdateSignatureMalformed>(why); }

Result<MinisignKey> parse_key_line(std::string_view line) {
  const auto raw = base64_decode(trim(line));
  if (!raw) return fail(bad_key("not base64"));
  // 2 bytes of algorithm, 8 of key id and 32 of key. The fixed offsets below rely on this check.
  if (raw->size() != 42) return fail(bad_key("wrong length"));
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return fail(bad_key("not an Ed25519 key"));
  MinisignKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.public_key.begin());
  return key;
}

Result<MinisignKey> parse_key_file(std::string_view text) {
  const auto lines = lines_of(text);
  // The comment's text is not examined, and lines after the second are ignored.
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) return fail(bad_key("not a key file"));
  return parse_key_line(lines[1]);
}

}  // namespace

Result<MinisignKey> MinisignKey::parse(std::string_view text) {
  text = trim(text);
  if (text.empty()) return fail(bad_key("empty"));
  if (text.starts_with(kUntrustedPrefix)) return parse_key_file(text);
  if (text.starts_with("RW")) return parse_key_line(text);  // "Ed" + id + key encodes to "RW..."
  // What remains is a whole key file wrapped in base64. It cannot be taken for a bare key above,
  // because the encoding of "untrusted" starts with "dW", not "RW".
  const auto file = base64_decode(text);
  if (!file) return fail(bad_key("not base64"));
  return parse_key_file(*file);
}

std::string MinisignKey::key_id_hex() const { return hex_id(key_id.data()); }

Result<std::string> decode_record_signature(std::string_view signature) {
  const auto trimmed = trim(signature);
  if (trimmed.empty()) return fail(AppError::of<Err::UpdateSignatureMissing>());
  if (trimmed.starts_with(kUntrustedPrefix)) return std::string(signature);
  auto text = base64_decode(trimmed);
  if (!text) return fail(bad_signature("not base64"));
  return std::move(*text);
}

Result<std::string> verified_trusted_comment(const MinisignKey& key, std::string_view data, std::string_view minisig_text) {
  const auto lines = lines_of(minisig_text);
  if (lines.size() < 4) return fail(bad_signature("expected four lines"));
  if (!lines[0].starts_with(kUntrustedPrefix)) return fail(bad_signature("no untrusted comment line"));
  const auto sig = base64_decode(trim(lines[1]));
  // 2 bytes of algorithm, 8 of key id and 64 of signature; the reads at offsets 2 and 10 depend on
  // this length.
  if (!sig || sig->size() != 74) return fail(bad_signature("bad signature line"));
  if (!lines[2].starts_with(kTrustedPrefix)) return fail(bad_signature("no trusted comment line"));
  // Left untrimmed, because the second signature covers these exact characters, trailing spaces
  // included.
  const auto trusted_comment = lines[2].substr(kTrustedPrefix.size());
  const auto global_sig = base64_decode(trim(lines[3]));
  if (!global_sig || global_sig->size() != crypto::kSignatureBytes) return fail(bad_signature("bad trusted comment signature line"));
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!trim(lines[i]).empty()) return fail(bad_signature("unexpected text after the signature"));
  }

  const auto* bytes = reinterpret_cast<const unsigned char*>(sig->data());
  const bool prehashed = bytes[0] == 'E' && bytes[1] == 'D';
  const bool legacy = bytes[0] == 'E' && bytes[1] == 'd';
  if (!prehashed && !legacy) return fail(bad_signature("unsupported signature algorithm"));
  // Comparing ids first lets a signature from another key be reported with both ids instead of as
  // a mismatch. An equal id proves nothing by itself; the verification below decides.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), bytes + 2)) {
    return fail(AppError::of<Err::UpdateSignatureKey>(hex_id(bytes + 2), key.key_id_hex()));
  }
  unsigned char signature[crypto::kSignatureBytes];
  std::copy_n(bytes + 10, crypto::kSignatureBytes, signature);

  bool matches;
  if (prehashed) {
    // With "ED" the signature covers the raw 64-byte BLAKE2b digest of the data, not its hex form;
    // with "Ed" it covers the data itself.
    const auto digest = crypto::blake2b_512(data);
    matches =
        crypto::ed25519_verify(signature, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), key.public_key);
  } else {
    matches = crypto::ed25519_verify(signature, data, key.public_key);
  }
  if (!matches) return fail(AppError::of<Err::UpdateSignatureMismatch>());

  // The trusted comment is signed together with the signature, so neither can be swapped.
  std::string global_message(reinterpret_cast<const char*>(signature), crypto::kSignatureBytes);
  // The signed message is the bare signature bytes followed by the comment without its prefix;
  // algorithm and key id are not part of it. Adding either would make valid files fail.
  global_message += trusted_comment;
  unsigned char global_signature[crypto::kSignatureBytes];
  std::copy_n(reinterpret_cast<const unsigned char*>(global_sig->data()), crypto::kSignatureBytes, global_signature);
  if (!crypto::ed25519_verify(global_signature, global_message, key.public_key)) {
    return fail(AppError::of<Err::UpdateCommentUnverified>());
  }
  // Copied, because trusted_comment is only a view into minisig_text.
  return std::string(trusted_comment);
}

}  // namespace velmora::updater
