#pragma once
// Claude Code keeps its user-scope MCP servers in the account file beside its login state
// (`.claude.json`), so they cannot be linked like the other shared items: the default setup's
// `mcpServers` are merged into the profile's own file instead, one server at a time. A
// server the profile defines itself under the same name is kept. Every other member of the
// profile's file stays as it is. Which servers came from the shared setup is remembered in a
// small file of Velmora's beside it, so turning the sharing off takes back only those.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace velmora {

namespace fs = std::filesystem;

inline constexpr std::string_view kMcpServersItem = "MCP servers";

enum class McpServerState : std::uint8_t {
  Shared,    // the default setup's server, as it is there
  Own,       // the profile's own server, under a name the default setup does not use
  Conflict,  // the profile's own server under a name the default setup uses too: kept
  Pending,   // the default setup's server that the profile does not have yet
};
[[nodiscard]] std::string_view wire_name(McpServerState s);  // "shared", "own", "conflict", "pending"

struct McpServerStatus {
  std::string name;
  McpServerState state = McpServerState::Own;
  friend bool operator==(const McpServerStatus&, const McpServerStatus&) = default;
};

struct McpFiles {
  fs::path source;   // the default setup's account file (~/.claude.json)
  fs::path profile;  // the profile's (CLAUDE_CONFIG_DIR/.claude.json)
  fs::path marker;   // what was merged, beside the profile's file
};
[[nodiscard]] McpFiles mcp_files(const fs::path& official_folder, const fs::path& home);

// Each server of either file, in name order; nothing is written.
[[nodiscard]] Result<std::vector<McpServerStatus>> mcp_status(const McpFiles& f);
// Merges the default setup's servers in (a server merged earlier follows its source; one the
// source dropped goes, unless the profile changed it), then the state as `mcp_status`.
[[nodiscard]] Result<std::vector<McpServerStatus>> merge_shared_mcp(const McpFiles& f);
// Takes back the servers the sharing merged and the profile left unchanged.
[[nodiscard]] Status unshare_mcp(const McpFiles& f);

}  // namespace velmora
