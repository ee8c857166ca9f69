// The page's own scheme: any request address either names an embedded asset under the
// app's origin or is refused, and every asset served inflates to its recorded size.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "shell/assets.h"
#include "shell/shell_config.h"

using namespace velmora;
using namespace velmora::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view uri(reinterpret_cast<const char*>(data), size);
  // The request the scheme handler sees: the whole address, and the path WebKit gives it.
  (void)is_app_uri(uri);
  const std::string key = asset_key_for(uri);
  (void)mime_type_for(key);
  (void)mime_type_for(uri);
  if (const EmbeddedAsset* asset = find_asset(key)) {
    if (std::string_view(asset->key) != key) fuzz::fail("an asset found under another key", key);
    auto body = inflate_asset(*asset);
    if (!body || body->size() != asset->size) fuzz::fail("an embedded asset does not inflate", key);
  }
  (void)find_icon(uri);
  (void)url_origin(uri);
  (void)content_security_policy(uri);
  return 0;
}
