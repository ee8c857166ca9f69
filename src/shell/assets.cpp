/*
 * Finds embedded files by exact key, scanning a table in order, and inflates a chosen entry into a
 * new string. A lookup yields a pointer into the table, or null.
 */
#include "shell/assets.h"

#include <zlib.h>

namespace velmora::shell {

namespace {
const EmbeddedAsset* find_in(std::span<const EmbeddedAsset> table, std::string_view key) {
  for (const auto& a : table) {
    if (key == a.key) return &a;
  }
  return nullptr;
}
}  // namespace

const EmbeddedAsset* find_asset(std::string_view key) { return find_in(page_assets(), key); }
const EmbeddedAsset* find_icon(std::string_view key) { return find_in(icon_assets(), key); }

std::optional<std::string> inflate_asset(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  uLongf out_len = static_cast<uLongf>(asset.size);
  // An empty file still has a valid (tiny) stream; uncompress wants a non-null buffer.
  char dummy = 0;
  Bytef* dest = asset.size ? reinterpret_cast<Bytef*>(out.data()) : reinterpret_cast<Bytef*>(&dummy);
  if (asset.size == 0) out_len = 1;
  int rc = uncompress(dest, &out_len, asset.compressed, static_cast<uLong>(asset.compressed_size));
  // uncompress sets out_len to the bytes written, so a short stream fails the size test; an
  // overlong one already fails with another code.
  if (rc != Z_OK || (asset.size != 0 && out_len != asset.size) || (asset.size == 0 && out_len != 0)) return std::nullopt;
  return out;
}

}  // namespace velmora::shell
