#include "model/kinds.h"

#include "model/json_reader.h"

namespace velmora {
namespace {

constexpr std::string_view kClaudeShared[] = {"CLAUDE.md", "settings.json", "commands", "agents", "skills", "plugins", "output-styles"};
constexpr std::string_view kClaudePrivate[] = {".credentials.json", ".claude.json", "projects", "history.jsonl", "todos", "statsig",
                                               "shell-snapshots", "settings.local.json"};
constexpr std::string_view kCodexShared[] = {"AGENTS.md", "config.toml", "prompts"};
constexpr std::string_view kCodexPrivate[] = {"auth.json", "sessions", "history.jsonl", "log"};

// Download pages are the vendors' public pages; only the page hands them to the browser.
constexpr std::array<KindFacts, 4> kKinds{{
    {"claude", "claude-desktop", Flavor::Desktop, "claude", "Claude", "Claude Desktop", "Claude Desktop Official",
     "https://claude.ai/download", std::nullopt, std::nullopt, std::nullopt, "claude", std::nullopt, std::nullopt, UserFolder::Roaming, "Claude", 1},
    {"claude-cli", std::nullopt, Flavor::Cli, "claude-cli", "Claude CLI", "Claude Code (CLI)", "Claude Code CLI",
     "https://docs.anthropic.com/en/docs/claude-code/setup", "npm install -g @anthropic-ai/claude-code", "@anthropic-ai/claude-code", "claude", std::nullopt,
     "CLAUDE_CONFIG_DIR", "claude-home", UserFolder::Home, ".claude", 1, kClaudeShared, kClaudePrivate},
    {"codex", "codex-desktop", Flavor::Desktop, "codex", "Codex", "Codex", "Codex Official", "https://openai.com/codex/",
     std::nullopt, std::nullopt, std::nullopt, "codex", "CODEX_HOME", "CodexHome", UserFolder::Roaming, "Codex", 7},
    {"codex-cli", std::nullopt, Flavor::Cli, "codex-cli", "Codex CLI", "Codex CLI", "Codex CLI", "https://github.com/openai/codex",
     "npm install -g @openai/codex", "@openai/codex", "codex", std::nullopt, "CODEX_HOME", "codex-home", UserFolder::Home, ".codex", 1,
     kCodexShared, kCodexPrivate},
}};

}  // namespace

const KindFacts& facts(AppKind k) { return kKinds[index_of(k)]; }

std::optional<AppKind> parse_app_kind(std::string_view text) {
  for (AppKind k : kAllKinds)
    if (text == facts(k).wire || text == facts(k).alias) return k;
  return std::nullopt;
}

std::string app_kind_unknown_variant(std::string_view text) {
  std::vector<std::string_view> names;
  for (AppKind k : kAllKinds) {
    names.push_back(facts(k).wire);
    if (facts(k).alias) names.push_back(*facts(k).alias);
  }
  return unknown_variant(text, names);
}

std::optional<fs::path> home_path(AppKind k, const fs::path& data_dir) {
  const auto& sub = facts(k).home_subfolder;
  if (!sub) return std::nullopt;
  return data_dir / std::string(*sub);
}

fs::path official_data_dir(AppKind k, const fs::path& home, const fs::path& roaming) {
  const KindFacts& f = facts(k);
  return (f.official_base == UserFolder::Home ? home : roaming) / std::string(f.official_folder);
}

}  // namespace velmora
