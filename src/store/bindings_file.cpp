#include "store/bindings_file.h"

#include <system_error>

#include "model/text_path.h"
#include "store/owned_files.h"

namespace velmora {

fs::path bindings_file(const StorageRoots& roots) { return roots.app_support_root / "bindings.json"; }

Result<Bindings> load_bindings(const fs::path& file) {
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) return Bindings{};
  auto bytes = read_file_bytes(file);
  if (!bytes) return fail(bytes.error());
  json doc;
  try {
    doc = parse_json(*bytes);
  } catch (const json::exception& e) {
    return fail(AppError::of<Err::BindingsFileUnusable>(path_text(file), AppError::serialization(json_error_text(e)).message()));
  }
  auto b = bindings_from_json(doc);
  if (!b) return fail(AppError::of<Err::BindingsFileUnusable>(path_text(file), b.error().message()));
  return b;
}

Status save_bindings(const fs::path& file, const Bindings& b) { return write_json_atomically(file, bindings_to_json(b)); }

}  // namespace velmora
