// Stand-in for an official application in tests. Installed under the application's name
// (a symbolic link named "claude" or "codex"), so its command line looks like the real
// one: it keeps every argument, --user-data-dir= included, and stays alive until killed.
//
//   --ignore-term     ignore SIGTERM (an instance that does not close politely)
//   --children N      start N auxiliary children that do NOT repeat the switch; they die
//                     with their parent, as a browser's helpers do
//   --record FILE     write {"pid", "argv", "env", "cwd"} as JSON to FILE (atomically);
//                     VELMORA_FAKE_RECORD=FILE does the same for callers that cannot add
//                     arguments (a terminal emulator stand-in)
//   --version         print a version line and exit 0
// VELMORA_FAKE_ONESHOT=1 exits right after recording.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

void write_record(const std::string& file, int argc, char** argv) {
  nlohmann::ordered_json j;
  j["pid"] = static_cast<long>(::getpid());
  j["argv"] = nlohmann::ordered_json::array();
  for (int i = 0; i < argc; ++i) j["argv"].push_back(argv[i]);
  j["env"] = nlohmann::ordered_json::object();
  std::vector<std::string> names{"CLAUDE_CONFIG_DIR", "ANTHROPIC_CONFIG_DIR", "CODEX_HOME", "VELMORA_FAKE_MARK", "HOME"};
  if (const char* more = std::getenv("VELMORA_FAKE_RECORD_ENV")) {
    std::string list(more);
    for (std::size_t start = 0; start <= list.size();) {
      auto comma = list.find(',', start);
      names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  for (const auto& n : names)
    if (const char* v = std::getenv(n.c_str())) j["env"][n] = v;
  std::error_code ec;
  j["cwd"] = std::filesystem::current_path(ec).string();
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  std::rename(tmp.c_str(), file.c_str());
}

void start_aux(const char* argv0, bool ignore_term) {
  std::vector<std::string> args{argv0, "--aux"};
  if (ignore_term) args.push_back("--ignore-term");
  std::vector<char*> ptrs;
  for (auto& a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  pid_t pid = 0;
  ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, ptrs.data(), environ);
}

}  // namespace

int main(int argc, char** argv) {
  bool ignore_term = false, aux = false;
  int children = 0;
  std::string record;
  if (const char* r = std::getenv("VELMORA_FAKE_RECORD")) record = r;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--version") {
      std::puts("9.9.9 (fake)");
      return 0;
    }
    if (a == "--ignore-term") ignore_term = true;
    if (a == "--aux") aux = true;
    if (a == "--children" && i + 1 < argc) children = std::atoi(argv[++i]);
    if (a == "--record" && i + 1 < argc) record = argv[++i];
  }
  if (aux) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (ignore_term) ::signal(SIGTERM, SIG_IGN);
  if (aux && ::getppid() == 1) return 0;         // parent already gone
  if (children > 0) ::signal(SIGCHLD, SIG_IGN);  // no zombies of killed helpers
  for (int i = 0; i < children; ++i) start_aux(argv[0], ignore_term);
  if (!record.empty() && !aux) write_record(record, argc, argv);
  if (std::getenv("VELMORA_FAKE_ONESHOT") != nullptr && !aux) return 0;
  for (;;) ::pause();
}
