// The PATH search, npm's per-user folders and the usual install folders of desktop
// applications.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/program_search.h"

namespace velmora::platform {
namespace {

// stat follows links, so a link to a program counts. The regular-file test is needed because
// folders usually carry execute permission too.
bool executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

// Unlike find_on_path, this passes over skip_dir and relative or empty entries, and refuses a name
// with a slash instead of testing it as a path.
std::optional<fs::path> find_on_path_outside(const std::string& command, const fs::path& skip_dir) {
  if (command.empty() || command.find('/') != std::string::npos) return std::nullopt;
  const std::string path = env_var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  const fs::path skip = skip_dir.lexically_normal();
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(':', start);
    const fs::path dir = fs::path(path.substr(start, end == std::string::npos ? std::string::npos : end - start)).lexically_normal();
    // A relative entry names a different folder in every working folder.
    std::error_code ec;
    // The empty last component makes /x/bin and /x/bin/ compare equal, and equivalent catches a
    // link to the same folder. Its error is dropped on purpose: a failure gives false, so a
    // missing folder is not skipped but simply holds no program.
    const bool skipped = !dir.is_absolute() || dir == skip || (dir / "") == (skip / "") || fs::equivalent(dir, skip_dir, ec);
    if (!skipped && executable_file(dir / command)) return dir / command;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

// A command with a slash is tested as a path and not searched for, as in a shell.
std::optional<fs::path> find_on_path(const std::string& command) {
  if (command.empty()) return std::nullopt;
  if (command.find('/') != std::string::npos) {
    if (executable_file(command)) return fs::path(command);
    return std::nullopt;
  }
  const std::string path = env_var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry means the working folder by POSIX rules, so /usr/bin::/bin tries ./command
    // second.
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / command;
    if (executable_file(candidate)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

bool folder_on_path(const fs::path& dir) {
  // No default list here, unlike the searches: with PATH unset the answer is false.
  const std::string path = env_var("PATH").value_or("");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    const fs::path entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Both with a trailing separator, so "/x/bin/" and "/x/bin" compare equal.
    if (!entry.empty() && (entry / "").lexically_normal() == (dir / "").lexically_normal()) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::optional<fs::path> cli_fallback_probe(const fs::path& home, const std::string& command) {
  // npm's two usual per-user prefixes when PATH does not carry them.
  for (const fs::path& p : {home / ".local" / "bin" / command, home / ".npm-global" / "bin" / command})
    if (executable_file(p)) return p;
  return std::nullopt;
}

// The PATH hit has been checked, but the fixed paths after it are guesses that the caller must
// test. For the name velmora they begin with /opt/Velmora/velmora.
std::vector<fs::path> desktop_candidates(const std::string& exe_name) {
  std::vector<fs::path> out;
  if (auto p = find_on_path(exe_name + "-desktop")) out.push_back(*p);
  std::string capital = exe_name;
  if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  out.push_back(fs::path("/opt") / capital / exe_name);
  out.push_back(fs::path("/opt") / exe_name / exe_name);
  out.push_back(fs::path("/opt") / (exe_name + "-desktop") / exe_name);
  out.push_back(fs::path("/usr/lib") / (exe_name + "-desktop") / exe_name);
  out.push_back(fs::path("/usr/lib") / exe_name / exe_name);
  return out;
}

}  // namespace velmora::platform
