#include "store/legacy_migration.h"

#include <string>
#include <system_error>

#include "base/json.h"
#include "base/log.h"
#include "base/utf8.h"
#include "model/json_reader.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "store/owned_files.h"

namespace velmora {

void rewrite_legacy_profiles(const fs::path& file, const fs::path& old_root, const fs::path& new_root) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  auto report = [](const std::string& what) { log_line("could not rewrite legacy profiles.json: " + what); };
  auto bytes = read_file_bytes(file);
  if (!bytes) {
    report(bytes.error().message());
    return;
  }
  if (lossy_utf8(*bytes) != *bytes) {
    report("stream did not contain valid UTF-8");
    return;
  }
  // A plain (sorted-key) document on purpose: members the former product wrote are kept,
  // and the next save restores the canonical order.
  nlohmann::json doc;
  if (json_too_deep_at(*bytes)) return;  // the same bound as every other reader
  try {
    doc = nlohmann::json::parse(*bytes);
  } catch (const nlohmann::json::exception&) {
    return;
  }
  if (!doc.is_array()) return;
  const std::string old_text = path_text(old_root);
  const std::string new_text = path_text(new_root);
  for (auto& element : doc) {
    if (!element.is_object()) continue;
    auto dir = element.find("dataDir");
    if (dir != element.end() && dir->is_string()) {
      auto text = dir->get<std::string>();
      if (text.starts_with(old_text)) *dir = new_text + text.substr(old_text.size());
    }
    element["generatedAppPath"] = nullptr;
  }
  std::string out;
  try {
    out = doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    report(json_error_text(e));
    return;
  }
  if (auto st = platform::write_file(file, out, true); !st) report(st.error().message());
}

void migrate_legacy_data(const fs::path& home, const fs::path& roaming, const fs::path& legacy_wrappers_dir) {
  (void)home;  // the legacy wrapper folder is already derived from it by the platform layer
  const fs::path old_root = roaming / "Tarnwick";
  const fs::path new_root = roaming / "Velmora";
  std::error_code ec;
  if (fs::exists(fs::status(old_root, ec)) && !fs::exists(new_root, ec)) {
    ec.clear();
    fs::rename(old_root, new_root, ec);
    if (ec) {
      log_line("could not migrate " + path_text(old_root) + " -> " + path_text(new_root) + ": " + os_error_text(ec.value()));
    } else {
      rewrite_legacy_profiles(new_root / "profiles.json", old_root, new_root);
    }
  }
  ec.clear();
  if (fs::exists(fs::symlink_status(legacy_wrappers_dir, ec))) {
    fs::remove_all(legacy_wrappers_dir, ec);  // best effort, silently
  }
}

}  // namespace velmora
