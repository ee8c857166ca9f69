// Which running processes a stop may end: only those whose program is the application.
// Real processes on real files: a reader on a file inside a profile carries the word
// "claude" or "codex" in its arguments and must survive the stop.
#include "process/stop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/launch_fixtures.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

class ProgramMatchTest : public ::testing::Test {
 protected:
  // A profile folder as Velmora lays it out: the kind folder names the application.
  std::string profile_dir(AppKind kind) {
    const fs::path dir = env.app_root() / "Profiles" / std::string(kind_folder(kind)) / "8c2d7f0e-3a41-4b6e-9d55-0f1e2a3b4c5d";
    fs::create_directories(dir);
    return dir.string();
  }
  // Listed once it runs its own program (before exec it still shows the test's).
  static bool listed(std::uint32_t pid, const fs::path& program) {
    const auto all = platform::list_processes();
    return std::any_of(all.begin(), all.end(),
                       [&](const ProcessRecord& r) { return r.pid == pid && !r.argv.empty() && r.argv[0] == program.string(); });
  }

  TestEnv env;
};

TEST_F(ProgramMatchTest, ReadersOfProfileFilesAreNeverStopped) {
  struct Case {
    AppKind kind;
    std::vector<std::string> files;  // relative to the profile; created first
    std::vector<std::string> extra;  // further arguments outside the profile
  };
  const fs::path outside = env.root() / "notes";
  write_file(outside / "claude.log", "x\n");
  write_file(outside / "codex.log", "x\n");
  const Case cases[] = {
      {AppKind::Claude, {"claude_desktop_config.json"}, {}},
      {AppKind::Codex, {"CodexHome/config.toml"}, {}},
      {AppKind::Claude, {"Local Storage/leveldb/LOG"}, {(outside / "claude.log").string()}},
      {AppKind::Codex, {"Preferences"}, {(outside / "codex.log").string()}},
  };
  for (const auto& c : cases) {
    const std::string data = profile_dir(c.kind);
    std::vector<std::string> args{"-f"};
    for (const auto& f : c.files) {
      write_file(fs::path(data) / f, "{}\n");
      args.push_back((fs::path(data) / f).string());
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto reader = env.start("/usr/bin/tail", args);
    ASSERT_TRUE(wait_until([&] { return listed(reader, "/usr/bin/tail"); }));
    EXPECT_TRUE(match_profile_processes(platform::list_processes(), data, c.kind).empty()) << args[1];
    EXPECT_EQ(stop_profile_instances(data, c.kind), 0U) << args[1];
    EXPECT_TRUE(platform::process_alive(reader)) << args[1];
    env.stop(reader);
  }
}

TEST_F(ProgramMatchTest, TheApplicationIsFoundByItsProgramOrByTheAppItsRuntimeRuns) {
  const std::string data = profile_dir(AppKind::Claude);
  // The executable itself lives in an application folder; it is started through a link
  // that carries no name of the application.
  const fs::path installed = env.root() / "opt" / "Claude" / "app-binary";
  fs::create_directories(installed.parent_path());
  fs::copy_file(fs::read_symlink(env.install_fake_app("probe")), installed);
  fs::permissions(installed, fs::perms::owner_all);
  const fs::path plain_link = env.bin() / "plain-start";
  fs::create_symlink(installed, plain_link);

  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> args;
    std::size_t matched;
  };
  const fs::path electron = env.install_fake_app("electron");
  const std::vector<Case> cases = {
      {"program path", env.install_fake_app("claude"), {"--user-data-dir=" + data}, 1},
      {"executable", plain_link, {"--user-data-dir=" + data}, 1},
      {"runtime's app", electron, {"/usr/lib/claude-desktop/app.asar", "--user-data-dir=" + data}, 1},
      {"runtime's file inside the profile", electron, {data + "/claude.js", "--user-data-dir=" + data}, 0},
      {"runtime's switch only", electron, {"--user-data-dir=" + data, "/usr/lib/claude-desktop/app.asar"}, 0},
  };
  for (const auto& c : cases) {
    const auto pid = env.start(c.program, c.args);
    ASSERT_TRUE(wait_until([&] { return listed(pid, c.program); })) << c.what;
    EXPECT_EQ(stop_profile_instances(data, AppKind::Claude), c.matched) << c.what;
    EXPECT_EQ(platform::process_alive(pid), c.matched == 0) << c.what;
    env.stop(pid);
  }
}

}  // namespace
}  // namespace velmora
