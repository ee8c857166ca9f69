#pragma once
// Helpers for the launch, stop and wrapper tests: hostile values, a recorder program that
// writes down the arguments and environment it was started with, a stand-in terminal, and
// the instances a test started.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "process/inventory.h"
#include "support/temp_home.h"

namespace velmora::testing {

namespace fs = std::filesystem;

inline void write_file_mode(const fs::path& p, const std::string& text, fs::perms perms = fs::perms(0644)) {
  fs::create_directories(p.parent_path());
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::permissions(p, perms);
}

// The marker a successful injection would create; tests check it never appears.
inline fs::path injection_marker(const fs::path& dir) { return dir / "INJECTED"; }
inline bool injection_ran(const fs::path& dir) { return fs::exists(injection_marker(dir)); }

// Values that change what runs if any layer quotes them wrongly. The injections write
// the marker of `dir`.
inline std::vector<std::string> hostile_values(const fs::path& dir) {
  const std::string m = injection_marker(dir).string();
  return {
      "plain",
      "two  spaces ",
      " leading",
      "double\"quote",
      "single'quote",
      "$HOME and ${PATH}",
      "$(touch " + m + ")",
      "`touch " + m + "`",
      "a & touch " + m,
      "a; touch " + m + "; b",
      "a | touch " + m,
      "\"; touch " + m + "; echo \"",
      "'; touch " + m + "; echo '",
      "100% %u %f %%",
      "new\nline; touch " + m,
      "tab\there",
      "back\\slash\\",
      "<redir> >x",
      "*?[glob]~#",
      "non-utf8 \xff\xfe end",
  };
}

// A file-name form of a value (no slashes, no NUL), keeping every other byte.
inline std::string as_file_name(std::string v) {
  for (char& c : v)
    if (c == '/' || c == '\0') c = '_';
  return v;
}

// Writes a POSIX sh recorder at `path`: each run writes its arguments (NUL-separated) to
// path.out.args, its environment to path.out.env, then creates path.out.
inline fs::path write_recorder(const fs::path& path) {
  const std::string out = path.string() + ".out";
  std::string q = "'";
  for (char c : out) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  q += "'";
  write_file_mode(path,
                  "#!/bin/sh\n"
                  "out=" +
                      q +
                      "\n"
                      ": > \"$out.args\"\n"
                      "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.args\"; done\n"
                      "env -0 > \"$out.env\"\n"
                      "pwd > \"$out.cwd\"\n"
                      ": > \"$out\"\n",
                  fs::perms(0755));
  return path;
}

struct Record {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string cwd;
  [[nodiscard]] std::optional<std::string> env_value(const std::string& name) const {
    for (const auto& e : env)
      if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
    return std::nullopt;
  }
};

inline std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : bytes) {
    if (c == '\0') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

inline bool wait_for_path(const fs::path& p, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fs::exists(p);
}

// `done` is the recorder's path + ".out"; waits for it.
inline Record read_record(const fs::path& done) {
  Record r;
  if (!wait_for_path(done)) return r;
  r.args = split_nul(read_file(done.string() + ".args"));
  r.env = split_nul(read_file(done.string() + ".env"));
  r.cwd = read_file(done.string() + ".cwd");
  if (!r.cwd.empty() && r.cwd.back() == '\n') r.cwd.pop_back();
  return r;
}

// A stand-in terminal named like xterm (so it receives "-T title -e program args"): it
// records its arguments and environment beside itself, then runs the program after -e
// with no input, as a terminal would once the user closes it.
inline fs::path write_stand_in_terminal(const fs::path& dir) {
  const fs::path term = dir / "xterm";
  std::string q = "'";
  for (char c : (dir / "term.out").string()) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  q += "'";
  write_file_mode(term,
                  "#!/bin/sh\n"
                  "out=" +
                      q +
                      "\n"
                      "printf '%s\\0' \"$@\" > \"$out.args\"\n"
                      "env -0 > \"$out.env\"\n"
                      "pwd > \"$out.cwd\"\n"
                      ": > \"$out\"\n"
                      "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                      "shift\n"
                      "exec \"$@\" < /dev/null\n",
                  fs::perms(0755));
  return term;
}

// Processes whose command line ties them to `data_dir` for `kind`, freshly listed.
inline std::vector<ProcessRecord> instance_of(const std::string& data_dir, AppKind kind) {
  return match_profile_processes(platform::list_processes(), data_dir, kind);
}

// Ends whatever still runs with a test's own data folder (launched instances are not the
// test's children, so the fixture cannot end them by pid).
class InstanceReaper {
 public:
  void watch(std::string data_dir, AppKind kind) { dirs_.emplace_back(std::move(data_dir), kind); }
  ~InstanceReaper() {
    for (const auto& [dir, kind] : dirs_)
      for (const auto& r : instance_of(dir, kind)) platform::terminate_tree(r.pid);
  }

 private:
  std::vector<std::pair<std::string, AppKind>> dirs_;
};

inline json read_json(const fs::path& p) { return json::parse(read_file(p), nullptr, false); }

// The fake application's record of its start (pid, argv, environment), once it appears.
inline json wait_record(const fs::path& rec) {
  EXPECT_TRUE(wait_for_path(rec)) << rec;
  return read_json(rec);
}

}  // namespace velmora::testing
