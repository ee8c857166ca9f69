#pragma once
// The four application kinds and every fact that differs between them. A new kind is one
// row in the table of kinds.cpp (plus its enumerator here).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

namespace fs = std::filesystem;

enum class AppKind : std::uint8_t { Claude = 0, ClaudeCli = 1, Codex = 2, CodexCli = 3 };
inline constexpr std::array<AppKind, 4> kAllKinds{AppKind::Claude, AppKind::ClaudeCli, AppKind::Codex, AppKind::CodexCli};

enum class Flavor : std::uint8_t { Desktop, Cli };

// Which user folder holds the official application's own data.
enum class UserFolder : std::uint8_t { Home, Roaming };

struct KindFacts {
  std::string_view wire;                          // "claude", "claude-cli", ...
  std::optional<std::string_view> alias;          // also accepted when read: "claude-desktop"
  Flavor flavor;
  std::string_view folder;                        // under Profiles/, backups and launchers
  std::string_view label;                         // "Claude", "Claude CLI", ...
  std::string_view display;                       // "Claude Desktop", "Claude Code (CLI)", ...
  std::string_view official_name;
  std::string_view download_url;
  std::optional<std::string_view> install_command;
  std::optional<std::string_view> npm_package;    // what install_command installs
  std::optional<std::string_view> command_name;   // CLI kinds: the command on PATH
  std::optional<std::string_view> program_name;   // desktop kinds: the program file, also the process signature
  std::optional<std::string_view> isolation_var;  // CLAUDE_CONFIG_DIR / CODEX_HOME
  std::optional<std::string_view> home_subfolder; // the variable's folder inside the data directory
  UserFolder official_base;
  std::string_view official_folder;               // the official data folder under official_base
  int window_style;                               // launcher window: 1 normal, 7 minimised
  // CLI kinds: what the shared setup links by default (instructions, settings, commands...),
  // and what it may never name (credentials, sessions, history, state).
  std::span<const std::string_view> shared_items = {};
  std::span<const std::string_view> private_items = {};
};

[[nodiscard]] const KindFacts& facts(AppKind k);
[[nodiscard]] inline std::size_t index_of(AppKind k) { return static_cast<std::size_t>(k); }

// Accepts the wire names and their aliases; exact case.
[[nodiscard]] std::optional<AppKind> parse_app_kind(std::string_view text);
// The reader's reason for a rejected kind: unknown variant `x`, expected one of ...
[[nodiscard]] std::string app_kind_unknown_variant(std::string_view text);

[[nodiscard]] inline std::string_view wire_name(AppKind k) { return facts(k).wire; }
[[nodiscard]] inline Flavor flavor(AppKind k) { return facts(k).flavor; }
[[nodiscard]] inline bool is_cli(AppKind k) { return flavor(k) == Flavor::Cli; }
[[nodiscard]] inline std::string_view kind_folder(AppKind k) { return facts(k).folder; }
[[nodiscard]] inline std::string_view kind_label(AppKind k) { return facts(k).label; }
[[nodiscard]] inline std::string_view display_name(AppKind k) { return facts(k).display; }

// The kind's home path inside a data directory (data dir joined with the subfolder).
[[nodiscard]] std::optional<fs::path> home_path(AppKind k, const fs::path& data_dir);
// The official application's own data folder.
[[nodiscard]] fs::path official_data_dir(AppKind k, const fs::path& home, const fs::path& roaming);

}  // namespace velmora
