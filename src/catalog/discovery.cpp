/*
 * Finds the installed command-line tools and desktop programs, and starts the install of a tool. A
 * kind with a command name is looked up on PATH and then through the platform's fallback probe,
 * and its version is read by running it; any other kind is matched against candidate paths and
 * gets no version. Versions pass through one mutex-guarded cache shared by all callers. Listing
 * skips a kind that is not found, while resolving turns the same miss into an error.
 */
#include "catalog/discovery.h"

#include <map>
#include <mutex>

#include "base/utf8.h"
#include "model/profile.h"
#include "model/text_path.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/programs.h"
#include "platform/program_search.h"
#include "platform/terminal.h"

namespace velmora {
namespace {

// A tool whose --version hangs, or leaves a child holding its output, must not hold up
// the listing (the page polls it on the main thread).
constexpr std::chrono::milliseconds kVersionProbeLimit{3000};

// Only the first output line counts, and trimming also drops the carriage return of a CRLF ending.
// A timeout, a non-zero exit or a blank first line gives nullopt.
std::optional<std::string> probe_version(const fs::path& exe) {
  auto r = platform::run_capture(exe, {"--version"}, false, kVersionProbeLimit);
  if (!r || r->timed_out || r->exit_code != 0) return std::nullopt;
  std::string_view out = r->out;
  std::string first = lossy_utf8(out.substr(0, out.find('\n')));
  std::string_view line = trim_unicode(first);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

// Probe results by path, valid while the file keeps its identity, size and modification
// time: polls then start nothing. The one piece of shared state of discovery.
struct ProbeCache {
  std::mutex mu;
  std::map<std::string, std::pair<platform::FileStamp, std::optional<std::string>>> entries;
};
ProbeCache& probe_cache() {
  static ProbeCache cache;
  return cache;
}

// The stamp is taken before the probe, so a file replaced meanwhile fails the next comparison and
// is probed again. A nullopt result is cached too: a failing tool is not started again until its
// stamp changes. Without a stamp nothing is cached.
std::optional<std::string> version_of(const fs::path& exe) {
  const auto stamp = platform::file_stamp(exe);
  if (!stamp) return probe_version(exe);
  const std::string key = path_text(exe);
  {
    std::lock_guard lock(probe_cache().mu);
    auto it = probe_cache().entries.find(key);
    if (it != probe_cache().entries.end() && it->second.first == *stamp) return it->second.second;
  }
  auto version = probe_version(exe);  // never under the lock: a probe may take seconds
  std::lock_guard lock(probe_cache().mu);
  probe_cache().entries[key] = {*stamp, version};
  return version;
}

std::optional<InstalledApp> locate_cli(AppKind kind, const std::string& command) {
  std::optional<fs::path> found;
  // A PATH hit that is not an executable file counts as a miss, so the fallback still gets its
  // turn.
  if (auto p = platform::find_on_path(command); p && platform::is_executable_file(*p)) found = *p;
  if (!found) found = platform::cli_fallback_probe(platform::home_dir().value_or("/"), command);
  if (!found) return std::nullopt;
  return InstalledApp{kind, path_text(*found), version_of(*found)};
}

std::optional<InstalledApp> locate_desktop(AppKind kind) {
  const std::string exe(facts(kind).program_name.value_or(""));
  for (const auto& candidate : platform::desktop_candidates(exe))
    if (platform::is_executable_file(candidate)) return InstalledApp{kind, path_text(candidate), std::nullopt};
  return std::nullopt;
}

}  // namespace

std::optional<InstalledApp> locate_installed_app(AppKind kind) {
  if (const auto& command = facts(kind).command_name) return locate_cli(kind, std::string(*command));
  return locate_desktop(kind);
}

Result<InstalledApp> resolve_installed_app(AppKind kind) {
  if (auto found = locate_installed_app(kind)) return *found;
  const KindFacts& f = facts(kind);
  if (f.command_name) return fail(AppError::command_not_found(std::string(*f.command_name), std::string(f.install_command.value_or(""))));
  return fail(AppError::app_not_installed(std::string(display_name(kind))));
}

std::vector<InstalledApp> list_installed_apps() {
  std::vector<InstalledApp> out;
  for (AppKind k : kAllKinds)
    if (auto found = locate_installed_app(k)) out.push_back(std::move(*found));
  return out;
}

Result<std::string> start_cli_install(AppKind kind) {
  const auto& install = facts(kind).install_command;
  if (!install) return fail(AppError::of<Err::NoInstallCommand>(display_name(kind)));
  const std::string command(*install);
  const std::string text = platform::cli_install_text(command, facts(kind).npm_package.value_or(""), display_name(kind));
  if (auto started = platform::open_in_terminal(text, "Velmora"); !started) return fail(started.error());
  // The caller gets the plain install command, not the terminal text built from it.
  return command;
}

}  // namespace velmora
