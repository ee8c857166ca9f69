#pragma once
// Files carried inside the program, zlib-compressed at build time by tools/embed_assets.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::shell {

struct EmbeddedAsset {
  const char* key;                  // "/index.html", "/assets/index-HASH.js", ...
  const unsigned char* compressed;  // zlib stream
  std::size_t compressed_size;
  std::size_t size;  // after inflating
};

// Generated tables: the page (ui/dist, or the placeholder page when the page was not built)
// and the application icons.
[[nodiscard]] std::span<const EmbeddedAsset> page_assets();
[[nodiscard]] std::span<const EmbeddedAsset> icon_assets();

[[nodiscard]] const EmbeddedAsset* find_asset(std::string_view key);
[[nodiscard]] const EmbeddedAsset* find_icon(std::string_view key);  // "/32x32.png", ...
// Inflated content; nullopt when the stream is damaged or its size does not match.
[[nodiscard]] std::optional<std::string> inflate_asset(const EmbeddedAsset& asset);

}  // namespace velmora::shell
