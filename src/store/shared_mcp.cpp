#include "store/shared_mcp.h"

#include <set>

#include "base/json.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "store/owned_files.h"

namespace velmora {
namespace {

// A missing file is an empty object; one that is not a JSON object is an error, so a damaged
// file is never overwritten with a merge.
Result<json> read_object(const fs::path& p) {
  if (platform::file_type(p) == platform::FileType::Missing) return json::object();
  auto text = platform::read_regular_file(p);
  if (!text) return fail(text.error());
  json j = parse_json_or_discarded(*text);
  if (j.is_discarded() || !j.is_object())
    return fail(AppError::serialization(path_text(p) + " is not a JSON object; its MCP servers are left as they are"));
  return j;
}

json servers_of(const json& file) {
  auto it = file.find("mcpServers");
  return it != file.end() && it->is_object() ? *it : json::object();
}

}  // namespace

std::string_view wire_name(McpServerState s) {
  switch (s) {
    case McpServerState::Shared:
      return "shared";
    case McpServerState::Own:
      return "own";
    case McpServerState::Conflict:
      return "conflict";
    case McpServerState::Pending:
      return "pending";
  }
  return "own";
}

McpFiles mcp_files(const fs::path& official_folder, const fs::path& home) {
  // Without CLAUDE_CONFIG_DIR the account file sits beside the folder, not in it.
  return {official_folder.parent_path() / ".claude.json", home / ".claude.json", home / ".velmora-shared-mcp.json"};
}

namespace {

// Each server of either file (an identical one the profile had before the sharing began counts
// as shared; one only the source has is pending).
std::vector<McpServerStatus> states(const json& source, const json& profile) {
  std::set<std::string> names;
  for (const auto& [k, v] : profile.items()) names.insert(k);
  for (const auto& [k, v] : source.items()) names.insert(k);
  std::vector<McpServerStatus> out;
  for (const auto& name : names) {
    McpServerState st = McpServerState::Own;
    if (!profile.contains(name))
      st = McpServerState::Pending;
    else if (source.contains(name))
      st = profile[name] == source[name] ? McpServerState::Shared : McpServerState::Conflict;
    out.push_back({name, st});
  }
  return out;
}

}  // namespace

Result<std::vector<McpServerStatus>> mcp_status(const McpFiles& f) {
  auto source = read_object(f.source);
  if (!source) return fail(source.error());
  auto profile = read_object(f.profile);
  if (!profile) return fail(profile.error());
  return states(servers_of(*source), servers_of(*profile));
}

Result<std::vector<McpServerStatus>> merge_shared_mcp(const McpFiles& f) {
  auto source_file = read_object(f.source);
  if (!source_file) return fail(source_file.error());
  auto profile_file = read_object(f.profile);
  if (!profile_file) return fail(profile_file.error());
  auto marker_file = read_object(f.marker);
  const json source = servers_of(*source_file);
  json profile = servers_of(*profile_file);
  const json merged_before = marker_file ? servers_of(*marker_file) : json::object();
  json merged = json::object();
  bool changed = false;
  // Servers merged earlier that the profile left as they were follow the source, or go with it.
  for (const auto& [name, was] : merged_before.items()) {
    if (!profile.contains(name) || profile[name] != was) continue;  // changed or removed by the user: theirs now
    if (!source.contains(name)) {
      profile.erase(name);
      changed = true;
    } else if (source[name] != was) {
      profile[name] = source[name];
      changed = true;
    }
  }
  for (const auto& [name, def] : source.items()) {
    if (!profile.contains(name)) {
      profile[name] = def;
      changed = true;
    }
    if (profile[name] == def) merged[name] = def;
  }
  if (changed) {
    json out = *profile_file;
    out["mcpServers"] = profile;
    if (auto st = write_json_atomically(f.profile, out); !st) return fail(st.error());
  }
  if (merged != merged_before) {
    json m = json::object();
    m["mcpServers"] = merged;
    if (auto st = write_json_atomically(f.marker, m); !st) return fail(st.error());
  }
  return states(source, profile);
}

Status unshare_mcp(const McpFiles& f) {
  auto marker_file = read_object(f.marker);
  if (!marker_file) return fail(marker_file.error());
  const json merged = servers_of(*marker_file);
  if (merged.empty()) return {};
  auto profile_file = read_object(f.profile);
  if (!profile_file) return fail(profile_file.error());
  json profile = servers_of(*profile_file);
  bool changed = false;
  for (const auto& [name, was] : merged.items())
    if (profile.contains(name) && profile[name] == was) {
      profile.erase(name);
      changed = true;
    }
  if (changed) {
    json out = *profile_file;
    out["mcpServers"] = profile;
    if (auto st = write_json_atomically(f.profile, out); !st) return fail(st.error());
  }
  std::error_code ec;
  fs::remove(f.marker, ec);
  return {};
}

}  // namespace velmora
