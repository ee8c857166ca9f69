#pragma once
// Static facts about the four supported applications.
#include <optional>
#include <string_view>

#include "store/model.h"

namespace velmora {

struct KindFacts {
  std::string_view official_name;
  std::string_view download_url;
  std::optional<std::string_view> install_command;
  std::optional<std::string_view> command_name;    // CLI kinds: "claude" / "codex"
  std::optional<std::string_view> isolation_var;   // CLAUDE_CONFIG_DIR / CODEX_HOME
  std::optional<std::string_view> home_subfolder;  // "claude-home", "CodexHome", "codex-home"
};
[[nodiscard]] const KindFacts& facts(AppKind k);

// The kind's home path inside a data directory (data dir joined with the subfolder).
[[nodiscard]] std::optional<fs::path> home_path(AppKind k, const fs::path& data_dir);

[[nodiscard]] json platform_support_json();
[[nodiscard]] json app_descriptors_json(const ProfileStore& store);  // four, in kind order

}  // namespace velmora
