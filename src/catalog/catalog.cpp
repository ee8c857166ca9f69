#include "catalog/catalog.h"

#include "platform/platform.h"

namespace velmora {
namespace {

// Download pages are the vendors' public pages; only the page hands them to the browser.
const KindFacts kFacts[4] = {
    {"Claude Desktop Official", "https://claude.ai/download", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"Claude Code CLI", "https://docs.anthropic.com/en/docs/claude-code/setup", "npm install -g @anthropic-ai/claude-code", "claude",
     "CLAUDE_CONFIG_DIR", "claude-home"},
    {"Codex Official", "https://openai.com/codex/", std::nullopt, std::nullopt, "CODEX_HOME", "CodexHome"},
    {"Codex CLI", "https://github.com/openai/codex", "npm install -g @openai/codex", "codex", "CODEX_HOME", "codex-home"},
};

}  // namespace

const KindFacts& facts(AppKind k) { return kFacts[index_of(k)]; }

std::optional<fs::path> home_path(AppKind k, const fs::path& data_dir) {
  const auto& sub = facts(k).home_subfolder;
  if (!sub) return std::nullopt;
  return data_dir / std::string(*sub);
}

json platform_support_json() {
  json j = json::object();
  j["platform"] = platform::platform_name();
  j["supportsWrappers"] = true;
  j["wrapperLabel"] = ".desktop launcher";
  j["supportsBundleDiscovery"] = true;
  j["launchIsolationStrategy"] = "official executable + --user-data-dir (CODEX_HOME via .sh hop)";
  return j;
}

json app_descriptors_json(const ProfileStore& store) {
  json apps = json::array();
  const json support = platform_support_json();
  for (AppKind k : kAllKinds) {
    const KindFacts& f = facts(k);
    json d = json::object();
    d["kind"] = wire_name(k);
    d["flavor"] = is_cli(k) ? "cli" : "desktop";
    d["displayName"] = display_name(k);
    d["officialName"] = f.official_name;
    d["downloadUrl"] = f.download_url;
    d["installCommand"] = f.install_command ? json(*f.install_command) : json(nullptr);
    d["defaultDataDir"] = path_text(store.official_data_dirs[index_of(k)]);
    d["profileRoot"] = path_text(store.roots.profiles_root / std::string(kind_folder(k)));
    d["wrapperRoot"] = path_text(store.roots.wrappers_root);
    d["platformSupport"] = support;
    apps.push_back(std::move(d));
  }
  return apps;
}

}  // namespace velmora
