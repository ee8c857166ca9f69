#pragma once
// The application kinds and every fact that differs between them. A new kind is one
// enumerator and one row of kKinds below; every per-kind array is sized from the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

// In the order of kKinds' rows: an enumerator's value is its row.
enum class AppKind : std::uint8_t { Claude, ClaudeCli, Codex, CodexCli };

enum class Flavor : std::uint8_t { Desktop, Cli };

// Which user folder holds the official application's own data.
enum class UserFolder : std::uint8_t { Home, Roaming };

// Rows name their fields; the optional ones may be left out, and leaving out any other one
// draws a missing-initializer warning.
struct KindFacts {
  std::string_view wire;                                 // "claude", "claude-cli", ...
  std::optional<std::string_view> alias = std::nullopt;  // also accepted when read: "claude-desktop"
  Flavor flavor;
  std::string_view folder;   // under Profiles/, backups and wrappers
  std::string_view label;    // "Claude", "Claude CLI", ...
  std::string_view display;  // "Claude Desktop", "Claude Code (CLI)", ...
  std::string_view official_name;
  std::string_view download_url;
  std::optional<std::string_view> install_command = std::nullopt;
  std::optional<std::string_view> npm_package = std::nullopt;     // what install_command installs
  std::optional<std::string_view> command_name = std::nullopt;    // CLI kinds: the command on PATH
  std::optional<std::string_view> program_name = std::nullopt;    // desktop kinds: the program file, also the process signature
  std::optional<std::string_view> isolation_var = std::nullopt;   // CLAUDE_CONFIG_DIR / CODEX_HOME
  std::optional<std::string_view> home_subfolder = std::nullopt;  // the variable's folder inside the data directory
  // A second variable set wherever isolation_var is, to a folder inside the home: Claude Code
  // keeps Console sign-ins under ANTHROPIC_CONFIG_DIR, which is not below its config folder.
  std::optional<std::string_view> console_var = std::nullopt;
  std::optional<std::string_view> console_subfolder = std::nullopt;  // inside the home folder
  UserFolder official_base;
  std::string_view official_folder;  // the official data folder under official_base
  int window_style;                  // wrapper window: 1 normal, 7 minimised
  // CLI kinds: what the shared setup links by default (instructions, settings, commands...),
  // and what it may never name (credentials, sessions, history, state).
  std::span<const std::string_view> shared_items = {};
  std::span<const std::string_view> private_items = {};
  // CLI kinds: variables that, when set where the tool starts, win over the profile's login.
  std::span<const std::string_view> login_override_vars = {};
  // Paths inside the data directory that the tool rebuilds by itself when they are gone
  // (what a purge may remove in addition to the common cache folders).
  std::span<const std::string_view> rebuilt_items = {};
  // CLI kinds: the account file the tool keeps beside its folder by default, which moves
  // into the home folder when isolation_var is set ("~/.claude.json" -> home/.claude.json).
  std::optional<std::string_view> account_file = std::nullopt;
};

namespace kind_items {
// "MCP servers" is no file: the servers are merged into the profile's own account file.
inline constexpr std::string_view kClaudeShared[] = {"CLAUDE.md", "settings.json", "commands",      "agents",
                                                     "skills",    "plugins",       "output-styles", "MCP servers"};
inline constexpr std::string_view kClaudePrivate[] = {
    ".credentials.json", ".claude.json", "projects", "history.jsonl", "todos", "statsig", "shell-snapshots", "settings.local.json"};
// Codex 0.177 reads no prompts/ folder any more (its presets live in config.toml).
inline constexpr std::string_view kCodexShared[] = {"AGENTS.md", "config.toml"};
inline constexpr std::string_view kCodexPrivate[] = {"auth.json", "sessions", "history.jsonl", "log"};
inline constexpr std::string_view kClaudeOverrides[] = {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN"};
inline constexpr std::string_view kCodexOverrides[] = {"OPENAI_API_KEY", "CODEX_API_KEY"};
// Codex copies its app-server daemon (about 400 MiB) here at every start when it is missing.
inline constexpr std::string_view kCodexRebuilt[] = {"codex-home/packages"};
}  // namespace kind_items

// One row per kind, in AppKind order. Download pages are the vendors' public pages; only
// the page hands them to the browser.
inline constexpr KindFacts kKinds[] = {
    {.wire = "claude",
     .alias = "claude-desktop",
     .flavor = Flavor::Desktop,
     .folder = "claude",
     .label = "Claude",
     .display = "Claude Desktop",
     .official_name = "Claude Desktop Official",
     .download_url = "https://claude.ai/download",
     .program_name = "claude",
     .official_base = UserFolder::Roaming,
     .official_folder = "Claude",
     .window_style = 1},
    {.wire = "claude-cli",
     .flavor = Flavor::Cli,
     .folder = "claude-cli",
     .label = "Claude CLI",
     .display = "Claude Code (CLI)",
     .official_name = "Claude Code CLI",
     .download_url = "https://docs.anthropic.com/en/docs/claude-code/setup",
     .install_command = "npm install -g @anthropic-ai/claude-code",
     .npm_package = "@anthropic-ai/claude-code",
     .command_name = "claude",
     .isolation_var = "CLAUDE_CONFIG_DIR",
     .home_subfolder = "claude-home",
     .console_var = "ANTHROPIC_CONFIG_DIR",
     .console_subfolder = "anthropic",
     .official_base = UserFolder::Home,
     .official_folder = ".claude",
     .window_style = 1,
     .shared_items = kind_items::kClaudeShared,
     .private_items = kind_items::kClaudePrivate,
     .login_override_vars = kind_items::kClaudeOverrides,
     .account_file = ".claude.json"},
    {.wire = "codex",
     .alias = "codex-desktop",
     .flavor = Flavor::Desktop,
     .folder = "codex",
     .label = "Codex",
     .display = "Codex",
     .official_name = "Codex Official",
     .download_url = "https://openai.com/codex/",
     .program_name = "codex",
     .isolation_var = "CODEX_HOME",
     .home_subfolder = "CodexHome",
     .official_base = UserFolder::Roaming,
     .official_folder = "Codex",
     .window_style = 7},
    {.wire = "codex-cli",
     .flavor = Flavor::Cli,
     .folder = "codex-cli",
     .label = "Codex CLI",
     .display = "Codex CLI",
     .official_name = "Codex CLI",
     .download_url = "https://github.com/openai/codex",
     .install_command = "npm install -g @openai/codex",
     .npm_package = "@openai/codex",
     .command_name = "codex",
     .isolation_var = "CODEX_HOME",
     .home_subfolder = "codex-home",
     .official_base = UserFolder::Home,
     .official_folder = ".codex",
     .window_style = 1,
     .shared_items = kind_items::kCodexShared,
     .private_items = kind_items::kCodexPrivate,
     .login_override_vars = kind_items::kCodexOverrides,
     .rebuilt_items = kind_items::kCodexRebuilt},
};

// Size per-kind arrays with this, never a number.
inline constexpr std::size_t kKindCount = std::size(kKinds);

static_assert(static_cast<std::size_t>(AppKind::CodexCli) + 1 == kKindCount, "one row of kKinds per AppKind enumerator");

// Every kind, in table order.
inline constexpr auto kAllKinds = [] {
  std::array<AppKind, kKindCount> all{};
  for (std::size_t i = 0; i < kKindCount; ++i) all[i] = static_cast<AppKind>(i);
  return all;
}();

[[nodiscard]] constexpr std::size_t index_of(AppKind k) { return static_cast<std::size_t>(k); }
[[nodiscard]] constexpr const KindFacts& facts(AppKind k) { return kKinds[index_of(k)]; }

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
// The console variable's folder inside the home (CLI kinds that have one).
[[nodiscard]] std::optional<fs::path> console_path(AppKind k, const fs::path& data_dir);
// Every variable a profile's program gets, in the order they are set: the isolation
// variable, then the console variable.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> profile_variables(AppKind k, const fs::path& data_dir);
// The official application's own data folder.
[[nodiscard]] fs::path official_data_dir(AppKind k, const fs::path& home, const fs::path& roaming);

}  // namespace velmora
