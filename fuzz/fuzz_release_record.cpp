// The updater's outside inputs: the release record served by the update address, the
// minisign signature it carries (base64 or plain) and a minisign public key text. The
// first byte picks the reader; the signature is checked against a fixed key and package.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "shell/updater/minisign.h"
#include "shell/updater/updater.h"
#include "shell/updater/version.h"

using namespace velmora;
using namespace velmora::updater;

namespace {

// A real key (the shipped one); no signature made by a fuzzer verifies against it.
constexpr std::string_view kKey = "RWQYLJ2AKjZGFgLdoKv2zYRJEM2tmJ1KxvhrbjqAmHceB67zevds4cG7";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const auto key = MinisignKey::parse(kKey);
  if (!key) fuzz::fail("the fixed key does not read");
  switch (data[0] % 4) {
    case 0: {
      auto release = parse_release_record(text, "1.1.5", platform_target());
      if (release && *release) {
        const Release& r = **release;
        (void)r.to_page_json().dump();
        if (auto sig = decode_record_signature(r.signature))
          if (verified_trusted_comment(*key, "package", *sig)) fuzz::fail("a made-up signature verified", text);
        (void)check_signed_release("velmora " + r.version + " " + platform_target(), r.version, "1.1.5", platform_target());
      }
      break;
    }
    case 1: {
      auto sig = decode_record_signature(text);
      if (sig) {
        if (auto comment = verified_trusted_comment(*key, "package", *sig)) fuzz::fail("a made-up signature verified", text);
      }
      if (verified_trusted_comment(*key, "package", text)) fuzz::fail("a made-up signature verified", text);
      break;
    }
    case 2: {
      if (auto k = MinisignKey::parse(text)) (void)k->key_id_hex();
      break;
    }
    default: {
      if (auto v = SemVer::parse(text)) {
        if (auto again = SemVer::parse(v->to_string()); !again || again->to_string() != v->to_string())
          fuzz::fail("a version does not read back as itself", text);
      }
      (void)check_signed_release(text, "1.2.0", "1.1.5", platform_target());
      break;
    }
  }
  return 0;
}
