// Command-line profiles against real stand-in processes: a CLI started with the kind's
// variable set to the profile's home (as `velmoractl run` does), the npm wrapper under
// node with its native child, and a daemon program inside the profile's home folder (as
// Codex installs it under codex-home/packages). The running state, the instances, the
// stop and the guards of the actions that move or delete the data must all see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/launch_ops.h"
#include "app/login_backups.h"
#include "app/login_reset.h"
#include "app/maintenance_ops.h"
#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "app/profile_ops.h"
#include "app/shell_state.h"
#include "support/fake_shell.h"
#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

class CliInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = make_ctx(env);
    ASSERT_NE(ctx, nullptr);
    profiles_root = lock_recovering(ctx->profile_store)->roots.profiles_root;
  }

  Profile add(AppKind kind, const std::string& name) {
    const fs::path dir = profiles_root / kind_folder(kind) / name;
    fs::create_directories(*home_path(kind, dir));
    return add_profile(*ctx, kind, name, dir);
  }
  static fs::path home_of(const Profile& p) { return *home_path(p.app_kind, p.data_dir); }
  static platform::EnvVars isolated(const Profile& p) { return {{std::string(*facts(p.app_kind).isolation_var), home_of(p).string()}}; }
  // The stand-in program copied (not linked: its executable must lie there) into the
  // profile's packages, as Codex's daemons are.
  fs::path install_daemon(const Profile& p) {
    const fs::path program = home_of(p) / "packages" / "standalone" / "0.177.4" / "bin" / "codex";
    fs::create_directories(program.parent_path());
    fs::copy_file(VELMORA_FAKE_APP, program);
    fs::permissions(program, fs::perms(0755));
    return program;
  }
  bool listed_running(const Uuid& id) {
    invalidate_process_cache();
    const auto listed = list_profiles(*ctx);
    for (const auto& p : listed.value())
      if (p.id == id) return p.running;
    return false;
  }
  std::multimap<std::string, std::uint32_t> instances() {
    invalidate_process_cache();
    std::multimap<std::string, std::uint32_t> out;
    for (const auto& i : list_running_instances(lock_recovering(ctx->profile_store)->profiles)) out.emplace(i.data_dir, i.pid);
    return out;
  }
  static std::vector<std::uint32_t> pids_of(const std::multimap<std::string, std::uint32_t>& all, const std::string& dir) {
    std::vector<std::uint32_t> out;
    for (auto [it, end] = all.equal_range(dir); it != end; ++it) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
  }

  TestEnv env;
  std::unique_ptr<AppCtx> ctx;
  FakeShell shell;
  fs::path profiles_root;
};

TEST_F(CliInstances, RunningStateInstancesDiagnosticsAndStopSeeEveryProcess) {
  const Profile claude = add(AppKind::ClaudeCli, "Work");
  const Profile codex = add(AppKind::CodexCli, "Work");
  const Profile idle = add(AppKind::CodexCli, "Idle");
  const auto cli = env.start(env.install_fake_app("claude"), {}, isolated(claude));
  // The npm wrapper (node, with a helper child that inherits its environment), the native
  // program it starts, and a daemon that ignores the polite request and has no variable.
  const auto wrapper =
      env.start(env.install_fake_app("node"), {"/usr/lib/node_modules/@openai/codex/bin/codex.js", "--children", "1"}, isolated(codex));
  const auto native = env.start(env.install_fake_app("codex"), {}, isolated(codex));
  const auto daemon = env.start(install_daemon(codex), {"app-server", "--listen", "unix://x", "--ignore-term"});
  // Near misses: another kind's variable on this home, the folder only in an argument.
  const auto wrong_var = env.start(env.install_fake_app("codex"), {}, {{"CLAUDE_CONFIG_DIR", home_of(codex).string()}});
  const auto reader = env.start("/usr/bin/tail", {"-f", "/dev/null", (home_of(claude) / "history.jsonl").string()});

  std::multimap<std::string, std::uint32_t> all;
  ASSERT_TRUE(wait_until([&] {
    all = instances();
    return pids_of(all, codex.data_dir).size() == 4;
  })) << "the wrapper's child never showed";
  EXPECT_EQ(pids_of(all, claude.data_dir), std::vector<std::uint32_t>{cli});
  const auto codex_pids = pids_of(all, codex.data_dir);
  for (const auto pid : {wrapper, native, daemon}) EXPECT_TRUE(std::ranges::count(codex_pids, pid)) << pid;
  for (const auto& [dir, pid] : all) EXPECT_TRUE(pid != wrong_var && pid != reader) << pid << " in " << dir;
  EXPECT_TRUE(pids_of(all, idle.data_dir).empty());

  EXPECT_TRUE(listed_running(claude.id));
  EXPECT_TRUE(listed_running(codex.id));
  EXPECT_FALSE(listed_running(idle.id));
  EXPECT_TRUE(is_profile_running(codex));
  EXPECT_EQ(app_metadata_json(*ctx).value()["runningCount"], 2);
  const json report = diagnostics_json(*ctx).value();
  EXPECT_TRUE(std::ranges::any_of(report["runningInstances"], [&](const json& i) {
    return i["pid"] == daemon && i["dataDir"] == codex.data_dir;
  })) << report["runningInstances"].dump();

  // Politely, then by force for the daemon; the count is what matched at the start.
  EXPECT_EQ(stop_profile(*ctx, shell, codex.id).value(), 4u);
  for (const auto pid : codex_pids) EXPECT_FALSE(platform::process_alive(pid)) << pid;
  EXPECT_FALSE(listed_running(codex.id));
  EXPECT_TRUE(platform::process_alive(cli));
  EXPECT_TRUE(platform::process_alive(wrong_var));
  EXPECT_EQ(stop_profile(*ctx, shell, claude.id).value(), 1u);
  EXPECT_FALSE(platform::process_alive(cli));
  EXPECT_FALSE(listed_running(claude.id));
  EXPECT_EQ(stop_profile(*ctx, shell, claude.id).value(), 0u);
  EXPECT_TRUE(platform::process_alive(reader));
}

// Clear login, restore, purge and a wiping delete stop the profile's processes first and go
// through; a process outside the attribution that works in the folder makes them refuse,
// busy, naming it, with nothing changed.
TEST_F(CliInstances, GuardsStopTheProfileFirstAndRefuseWhileAnotherProcessUsesTheFolder) {
  const Profile claude = add(AppKind::ClaudeCli, "Work");
  const fs::path history = home_of(claude) / "history.jsonl";
  write_file(history, "one session\n");

  // Clear login while the CLI runs: it is stopped, and it writes nothing into the fresh folder.
  auto cli = env.start(env.install_fake_app("claude"), {}, isolated(claude));
  ASSERT_TRUE(wait_until([&] { return listed_running(claude.id); }));
  auto reset = reset_profile_login(*ctx, claude.id);
  ASSERT_TRUE(reset) << reset.error().message();
  EXPECT_FALSE(platform::process_alive(cli));
  EXPECT_EQ(read_file(fs::path(*reset->backup_path) / "claude-home" / "history.jsonl"), "one session\n");

  // Restore while it runs again: stopped, restored.
  cli = env.start(env.install_fake_app("claude"), {}, isolated(claude));
  ASSERT_TRUE(wait_until([&] { return listed_running(claude.id); }));
  auto restored = restore_login_backup(*ctx, claude.id, *reset->backup_path);
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_FALSE(platform::process_alive(cli));
  EXPECT_EQ(read_file(history), "one session\n");

  // A process the attribution does not claim holds a file in the folder: every guard
  // refuses, after stopping what it could.
  const std::string backup = reset_profile_login(*ctx, claude.id).value().backup_path.value();
  write_file(history, "one session\n");
  cli = env.start(env.install_fake_app("claude"), {}, isolated(claude));
  const auto holder = env.start("/usr/bin/tail", {"-f", history.string()});
  ASSERT_TRUE(wait_until([&] { return listed_running(claude.id) && !platform::processes_using(claude.data_dir).empty(); }));
  const std::string refusal = "Work is still running (process " + std::to_string(holder) + ", /usr/bin/tail). Stop it first.";
  const auto check_refused = [&](const Status& st, const char* what) {
    ASSERT_FALSE(st) << what;
    EXPECT_EQ(st.error().kind(), AppError::Kind::Busy) << what;
    EXPECT_EQ(st.error().code(), "busy") << what;
    EXPECT_EQ(st.error().message(), refusal) << what;
    EXPECT_EQ(read_file(history), "one session\n") << what;
  };
  const auto as_status = [](const auto& r) -> Status {
    if (r) return {};
    return fail(r.error());
  };
  check_refused(as_status(reset_profile_login(*ctx, claude.id)), "reset");
  EXPECT_FALSE(platform::process_alive(cli));
  check_refused(as_status(restore_login_backup(*ctx, claude.id, backup)), "restore");
  check_refused(as_status(purge_profile_cache(*ctx, claude.id)), "purge");
  check_refused(delete_profile(*ctx, shell, claude.id, true), "delete with wipe");
  EXPECT_TRUE(profile_snapshot(*ctx, claude.id).has_value()) << "the refused delete kept the profile";
  EXPECT_TRUE(platform::process_alive(holder));
  env.stop(holder);
}

// A wipe never leaves a daemon running from the deleted folder, and a batch purge skips a
// profile whose daemon still runs.
TEST_F(CliInstances, AWipeStopsTheDaemonsBeforeTheFolderGoes) {
  const Profile codex = add(AppKind::CodexCli, "Work");
  const auto daemon = env.start(install_daemon(codex), {"app-server", "daemon", "pid-update-loop"});
  ASSERT_TRUE(wait_until([&] { return listed_running(codex.id); }));
  EXPECT_EQ(purge_all_caches(*ctx)->skipped_running, std::vector<std::string>{"Work"});
  EXPECT_TRUE(platform::process_alive(daemon));

  ASSERT_TRUE(delete_profile(*ctx, shell, codex.id, true));
  EXPECT_FALSE(platform::process_alive(daemon));
  EXPECT_FALSE(fs::exists(codex.data_dir));
}

}  // namespace
}  // namespace velmora
