#include "process/inventory.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/json.h"
#include "base/utf8.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/launchers.h"

namespace velmora {
namespace {

bool is_quote(char c) { return c == '"' || c == '\''; }

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
constexpr bool kFoldsCase = kSeparator == '\\';  // Windows: names compare ignoring case

bool needs_normalising(std::string_view p) {
  if (p.size() > 1 && p.back() == '/') return true;
  return p.find("//") != std::string_view::npos || p.find("/./") != std::string_view::npos || p.find("/../") != std::string_view::npos ||
         p.ends_with("/.") || p.ends_with("/..");
}

// The one spelling that every spelling of an absolute path shares: lexically normal, no
// trailing separator, on Windows lower-cased. Empty for a relative path. Most programs'
// paths come from the system already normal, and are taken as they are.
std::string path_key(std::string_view text) {
  if (text.empty()) return {};
  if constexpr (!kFoldsCase) {
    if (text.front() != '/') return {};
    if (!needs_normalising(text)) return std::string(text);
  }
  const fs::path p = lexical_path(text);
  if (!p.is_absolute()) return {};
  std::string key = path_text(p);
  if constexpr (kFoldsCase) key = ascii_lower(key);
  return key;
}

// The program as the command line names it: the quoted first word, else the text up to
// the first space (Windows listings carry nothing else).
std::string_view first_word(std::string_view line) {
  if (line.starts_with('"')) {
    line.remove_prefix(1);
    return line.substr(0, line.find('"'));
  }
  return line.substr(0, line.find(' '));
}

// Windows listings carry only a command line: the signature is looked for outside the
// profile's own paths there, as before.
bool line_carries_signature(std::string_view command_line, const std::string& signature, std::string_view folder) {
  std::string rest(command_line);
  if (!folder.empty())
    for (std::size_t at = rest.find(folder); at != std::string::npos; at = rest.find(folder, at)) rest.erase(at, folder.size());
  // Lower-casing ASCII is enough: no non-ASCII character lower-cases into the ASCII
  // letters of "claude" or "codex".
  return ascii_lower(rest).find(signature) != std::string::npos;
}

bool inside_profile(std::string_view path, std::string_view folder) {
  if (folder.empty() || !path.starts_with(folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

bool names_signature(std::string_view program, const std::string& signature, std::string_view folder) {
  if (program.empty() || inside_profile(program, folder)) return false;
  return ascii_lower(program).find(signature) != std::string::npos;
}

bool names_same_folder(const std::string& value, std::string_view folder) {
  return !folder.empty() && (value == folder || lexical_path(value) == lexical_path(folder));
}

// The switch as the process was given it (one argument, whatever it holds), else as the
// command line reads (Windows listings; helpers that rewrote their title into one string).
bool switch_names_folder(const ProcessRecord& r, std::string_view folder) {
  for (const auto& a : r.argv)
    if (a.starts_with(platform::kDataDirSwitch) && names_same_folder(a.substr(platform::kDataDirSwitch.size()), folder)) return true;
  const auto value = user_data_dir_of(r.command_line);
  return value && names_same_folder(*value, folder);
}

std::string_view file_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The runtimes that run an application given as their first argument.
bool is_app_runtime(std::string_view program) { return file_name_of(program).starts_with("electron"); }

// Only the program names the application: its path (argv[0] or the executable), or, under
// a runtime, the application path it was given. Other arguments are files the process
// works on: an editor or pager on a file inside a profile must never pass for the app.
bool carries_signature(const ProcessRecord& r, const std::string& signature, std::string_view folder) {
  if (r.argv.empty() && r.exe.empty()) return line_carries_signature(r.command_line, signature, folder);
  std::string_view argv0 = r.argv.empty() ? std::string_view() : std::string_view(r.argv.front());
  // Chromium helpers rewrite their title into one string; their switches follow " --".
  if (r.argv.size() == 1) argv0 = argv0.substr(0, argv0.find(" --"));
  if (names_signature(r.exe, signature, folder) || names_signature(argv0, signature, folder)) return true;
  if (r.argv.size() < 2 || !(is_app_runtime(argv0) || is_app_runtime(r.exe))) return false;
  const std::string& app = r.argv[1];
  return app.starts_with('/') && names_signature(app, signature, folder);
}

}  // namespace

json running_instance_to_json(const RunningInstance& r) {
  json j = json::object();
  j["pid"] = r.pid;
  j["dataDir"] = r.data_dir;
  return j;
}

std::optional<std::string> user_data_dir_of(std::string_view command_line) {
  const auto at = command_line.find(platform::kDataDirSwitch);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = trim_unicode_start(command_line.substr(at + platform::kDataDirSwitch.size()));
  if (rest.empty()) return std::nullopt;
  std::string_view value;
  if (is_quote(rest.front())) {
    const char q = rest.front();
    rest.remove_prefix(1);
    value = rest.substr(0, rest.find(q));
  } else {
    value = rest.substr(0, rest.find(" --"));
  }
  value = trim_unicode(value);
  while (!value.empty() && is_quote(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_quote(value.back())) value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::string program_of(const ProcessRecord& r) {
  if (!r.exe.empty()) return r.exe;
  if (!r.argv.empty()) return r.argv.front();
  return std::string(first_word(r.command_line));
}

const platform::EnvironmentQuery& cli_environment_query() {
  static const platform::EnvironmentQuery query = [] {
    platform::EnvironmentQuery q;
    for (const AppKind k : kAllKinds) {
      if (!is_cli(k)) continue;
      if (const auto& name = facts(k).command_name) q.program_names.emplace_back(*name);
      if (const auto& var = facts(k).isolation_var; var && std::find(q.variables.begin(), q.variables.end(), *var) == q.variables.end())
        q.variables.emplace_back(*var);
    }
    q.program_names.emplace_back("node");
    return q;
  }();
  return query;
}

CliOwners::CliOwners(const std::vector<Profile>& profiles) {
  std::optional<DataDirGuard> safety;  // read only when there is a command-line profile
  for (const Profile& p : profiles) {
    const KindFacts& f = facts(p.app_kind);
    if (!is_cli(p.app_kind) || !f.isolation_var) continue;
    if (!safety) safety.emplace();
    if (safety->reason(p.data_dir)) continue;
    // A plain path's home folder is the text joined: no path object per profile.
    std::string key;
    if (is_plain_absolute(p.data_dir) && f.home_subfolder) {
      key = path_key(p.data_dir + "/" + std::string(*f.home_subfolder));
    } else if (const auto home = home_path(p.app_kind, text_path(p.data_dir))) {
      key = path_key(path_text(*home));
    }
    if (key.empty()) continue;
    by_home_.emplace(std::string(*f.isolation_var) + "=" + key, p.data_dir);
    // Programs count inside the CLI's own folder only: a hand-edited data directory such as
    // /usr would otherwise claim (and a stop end) every program beneath it.
    by_dir_.emplace(std::move(key), p.data_dir);
  }
}

const std::string* CliOwners::owner_of(const ProcessRecord& r) const {
  if (empty()) return nullptr;
  for (const auto& [name, value] : r.env) {
    const std::string key = name + "=" + path_key(value);
    if (auto it = by_home_.find(key); it != by_home_.end()) return &it->second;
  }
  if (by_dir_.empty()) return nullptr;
  // The program's folders, innermost first: one lookup per level rather than one
  // comparison per profile.
  const auto inside = [&](std::string_view program) -> const std::string* {
    const std::string key = path_key(program);
    for (auto end = key.rfind(kSeparator); end != std::string::npos && end > 0; end = key.rfind(kSeparator, end - 1)) {
      if (auto it = by_dir_.find(std::string_view(key).substr(0, end)); it != by_dir_.end()) return &it->second;
    }
    return nullptr;
  };
  if (const auto* d = inside(r.exe)) return d;
  return inside(r.argv.empty() ? first_word(r.command_line) : std::string_view(r.argv.front()));
}

std::unordered_set<std::string> running_data_dirs(const std::vector<ProcessRecord>& listing, const std::vector<Profile>& profiles) {
  const CliOwners owners(profiles);
  std::unordered_set<std::string> dirs;
  for (const auto& p : listing) {
    if (auto d = user_data_dir_of(p.command_line)) {
      dirs.insert(std::move(*d));
    } else if (const auto* owner = owners.owner_of(p)) {
      dirs.insert(*owner);
    }
  }
  return dirs;
}

std::optional<std::string> app_signature(AppKind k) {
  if (const auto& program = facts(k).program_name) return std::string(*program);
  return std::nullopt;
}

std::vector<ProcessRecord> match_profile_processes(const std::vector<ProcessRecord>& listing, std::string_view data_dir, AppKind kind) {
  if (is_cli(kind)) {
    Profile profile;
    profile.app_kind = kind;
    profile.data_dir = std::string(data_dir);
    const CliOwners owners({profile});
    const auto self = platform::current_process_id();
    std::vector<ProcessRecord> out;
    for (const auto& r : listing)
      if (r.pid != self && owners.owner_of(r)) out.push_back(r);
    return out;
  }
  const auto signature = app_signature(kind);
  // An empty data directory is a substring of every command line, and "/" or the home
  // folder one of most: such a folder names no instance.
  if (!signature || data_dir.empty() || is_unsafe_data_dir(data_dir)) return {};
  std::vector<const ProcessRecord*> app_records;
  std::unordered_set<std::uint32_t> owned;
  for (const auto& r : listing) {
    if (!carries_signature(r, *signature, data_dir)) continue;
    app_records.push_back(&r);
    // The switch's value must be the folder itself: a broad folder is a substring of every
    // folder inside it and of unrelated arguments.
    if (switch_names_folder(r, data_dir)) owned.insert(r.pid);
  }
  if (owned.empty()) return {};
  // Auxiliary processes that do not repeat the switch: follow parent links, but only
  // through processes of the same application.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto* r : app_records)
      if (!owned.contains(r->pid) && owned.contains(r->parent_pid)) {
        owned.insert(r->pid);
        grew = true;
      }
  }
  std::vector<ProcessRecord> out;
  for (const auto& r : listing)
    if (owned.contains(r.pid)) out.push_back(r);
  return out;
}

std::vector<RunningInstance> running_instances(const std::vector<ProcessRecord>& listing, const std::vector<Profile>& profiles) {
  const CliOwners owners(profiles);
  std::vector<RunningInstance> out;
  for (const auto& p : listing) {
    if (auto d = user_data_dir_of(p.command_line)) {
      out.push_back({p.pid, std::move(*d)});
    } else if (const auto* owner = owners.owner_of(p)) {
      out.push_back({p.pid, *owner});
    }
  }
  return out;
}

}  // namespace velmora
