#include "catalog/catalog.h"

#include "model/text_path.h"
#include "platform/env.h"
#include "platform/launchers.h"

namespace velmora {
json platform_support_json() {
  json j = json::object();
  j["platform"] = platform::platform_name();
  // Both platforms have launchers and find installed applications; the two flags stay in the
  // record because the page reads it as a whole (it hides the launcher controls without them).
  j["supportsWrappers"] = true;
  j["wrapperLabel"] = platform::wrapper_label();
  j["supportsBundleDiscovery"] = true;
  // The switch without its "=", and the script a desktop kind with a variable hops through.
  const std::string_view data_switch = platform::kDataDirSwitch.substr(0, platform::kDataDirSwitch.size() - 1);
  j["launchIsolationStrategy"] =
      "official executable + " + std::string(data_switch) + " (CODEX_HOME via " + platform::wrapper_script_extension() + " hop)";
  return j;
}

json app_descriptors_json(const ProfileStore& store) {
  json apps = json::array();
  // Built once, then copied into each descriptor, since it does not depend on the kind.
  const json support = platform_support_json();
  for (AppKind k : kAllKinds) {
    const KindFacts& f = facts(k);
    json d = json::object();
    d["kind"] = wire_name(k);
    d["flavor"] = is_cli(k) ? "cli" : "desktop";
    d["displayName"] = display_name(k);
    d["officialName"] = f.official_name;
    d["downloadUrl"] = f.download_url;
    // The key is present even without an install command, with null as its value.
    d["installCommand"] = f.install_command ? json(*f.install_command) : json(nullptr);
    // The directory array is indexed by index_of, so its order must agree with that function.
    d["defaultDataDir"] = path_text(store.official_data_dirs[index_of(k)]);
    d["profileRoot"] = path_text(store.roots.profiles_root / std::string(kind_folder(k)));
    d["wrapperRoot"] = path_text(store.roots.wrappers_root);
    d["platformSupport"] = support;
    json shared = json::array();
    for (auto item : f.shared_items) shared.push_back(item);
    d["sharedItems"] = std::move(shared);
    apps.push_back(std::move(d));
  }
  return apps;
}

}  // namespace velmora
