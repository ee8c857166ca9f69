// The launch, restart and stop commands against real processes: the fake application
// installed under the names that discovery looks for, started through the generated
// wrapper or directly, and the books kept about it.
#include "app/launch_ops.h"

#include <gtest/gtest.h>

#include "app/app_ctx.h"
#include "app/folder_bindings.h"
#include "app/start_folder.h"
#include "app/process_cache.h"
#include "app/wrapper_ops.h"
#include "model/history.h"
#include "platform/processes.h"
#include "process/launch.h"
#include "process/stop.h"
#include "support/fake_shell.h"
#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Each test gets its own folders, context and shell double, and runs the launch code against a
// fake application that really starts. VELMORA_FAKE_RECORD names the file where that process
// writes its arguments, environment and working folder, so the assertions look at what arrived in
// the process and not at what the launcher meant to send. The context, its history and the shell's
// counters last for one test, so counts add up over all commands in it.
class LaunchOps : public ::testing::Test {
 protected:
  // The context is built here and not in a member initializer because a fatal assertion in SetUp
  // keeps the test body from running, and the bodies dereference ctx without a check.
  void SetUp() override {
    ctx = make_ctx(env);
    ASSERT_NE(ctx, nullptr);
  }
  // Hands back a copy: the lock is a temporary that ends with the return statement, so callers can
  // index the result freely. Index 0 is the latest entry.
  std::vector<HistoryEntry> history() { return lock_recovering(ctx->history)->newest_first(); }
  // Copies the profile out while the store is locked. The lookup result is dereferenced unchecked,
  // so the id must belong to a profile that is in the store.
  Profile stored(const Uuid& id) {
    auto store = lock_recovering(ctx->profile_store);
    return store->profiles[*find_profile(*store, id)];
  }
  // The cached process list is dropped first. Without that, polling this through wait_until could
  // keep getting an answer from before the process started or ended.
  bool running(const Profile& p) {
    invalidate_process_cache();
    return is_profile_running(p);
  }

  TestEnv env;
  InstanceReaper reaper;  // declared after env: ends instances before the folders go
  std::unique_ptr<AppCtx> ctx;
  FakeShell shell{FakeShell::Background::Hold};  // a stop's purge is handed over, never run here
};

// Follows one profile through launch, repeated launch and stop. The order matters: the second
// launch needs the first instance still running, and the stop count of 1 shows that the repeated
// launch added no process.
TEST_F(LaunchOps, DesktopProfileThroughItsWrapperThenAlreadyRunningThenStop) {
  env.install_fake_app("claude-desktop");
  const fs::path rec = env.root() / "claude.rec";
  // Set before the launch because the started process finds the record path in the environment it
  // inherits.
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  const Profile p = add_profile(*ctx, AppKind::Claude, "Work", (env.root() / "data" / "work").string());
  // Registered before the launch, so an assertion that ends the test early does not leave the
  // application running.
  reaper.watch(p.data_dir, p.app_kind);

  auto first = launch_profile(*ctx, shell, p.id);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_FALSE(first->already_running);
  ASSERT_TRUE(first->wrapper_path);
  EXPECT_EQ(*first->wrapper_path, (env.wrappers_root() / "claude" / "Claude - Work.desktop").string());
  EXPECT_EQ(first->profile.wrapper_path, first->wrapper_path);
  EXPECT_TRUE(first->profile.last_launched_at);
  EXPECT_EQ(launch_result_to_json(*first)["info"]["kind"], "claude");

  // The launch can return before the new process has written its record, so the test waits for the
  // file instead of reading it at once.
  const json started = wait_record(rec);
  // Two entries: the program itself and a single option carrying the data folder.
  ASSERT_EQ(started["argv"].size(), 2U);
  EXPECT_EQ(started["argv"][1], "--user-data-dir=" + p.data_dir);
  EXPECT_TRUE(fs::is_directory(p.data_dir));
  ASSERT_TRUE(wait_until([&] { return running(p); }));

  // Books: the store file, the history, the preference, the tray.
  EXPECT_EQ(stored(p.id).wrapper_path, first->wrapper_path);
  // Read back from disk, since the in-memory store alone would not show that the change was saved.
  // The wrapper path goes by the key generatedAppPath there.
  const json file = read_json(env.profiles_json());
  EXPECT_EQ(file[0]["generatedAppPath"], *first->wrapper_path);
  EXPECT_TRUE(file[0]["lastLaunchedAt"].is_string());
  ASSERT_FALSE(history().empty());
  EXPECT_EQ(history()[0].message, "launched via wrapper .app");
  EXPECT_EQ(history()[0].event, "launched-wrapper");
  EXPECT_EQ(history()[0].profile_name, "Work");
  EXPECT_EQ(read_json(ctx->preferences_path)["lastLaunchedProfileId"], to_string(p.id));
  EXPECT_EQ(shell.tray_refreshes(), 1);

  // Second launch: nothing new starts, the stored wrapper is reported.
  fs::remove(rec);
  // With the old record removed, a second process would reveal itself by writing a new one; the
  // check for the missing file below relies on this.
  auto again = launch_profile(*ctx, shell, p.id);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->already_running);
  EXPECT_EQ(again->wrapper_path, first->wrapper_path);
  EXPECT_EQ(history()[0].message, "launched via wrapper .app");
  EXPECT_EQ(instance_of(p.data_dir, p.app_kind).size(), 1U);
  EXPECT_FALSE(fs::exists(rec));

  auto stopped = stop_profile(*ctx, shell, p.id);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(*stopped, 1U);
  EXPECT_EQ(history()[0].message, "stopped 1 process(es)");
  EXPECT_EQ(history()[0].event, "stopped");
  // The count is also kept apart from the message text, as a string: one stopped process gives the
  // message "stopped 1 process(es)" and the part "1".
  EXPECT_EQ(history()[0].parts, std::vector<std::string>{"1"});
  EXPECT_FALSE(running(p));
}

// Data folders that a careless wrapper would split, expand or execute.
TEST_F(LaunchOps, HostileDataFoldersLaunchLiterallyThroughTheCodexScript) {
  env.install_fake_app("codex-desktop");
  const std::vector<std::string> names{"it's \"q\"",   "$(touch INJ) `touch INJ` $HOME", "a & b; c | d", "100% %u %%", "line\nbreak",
                                       " spaced  out "};
  // The record file takes n before the increment and the profile name takes it after, so the first
  // round uses codex0.rec with profile P1. Separate records keep a round from reading the one
  // before it.
  int n = 0;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const fs::path rec = env.root() / ("codex" + std::to_string(n++) + ".rec");
    ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
    const Profile p = add_profile(*ctx, AppKind::Codex, "P" + std::to_string(n), (env.root() / "data" / name).string());
    reaper.watch(p.data_dir, p.app_kind);
    auto r = launch_profile(*ctx, shell, p.id);
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_TRUE(r->wrapper_path);
    const json started = wait_record(rec);
    // Exactly two arguments show that the folder was not split: with " spaced  out " an unquoted
    // expansion in the script would produce more entries and lose the double space.
    ASSERT_EQ(started["argv"].size(), 2U);
    EXPECT_EQ(started["argv"][1], "--user-data-dir=" + p.data_dir);
    EXPECT_EQ(started["env"]["CODEX_HOME"], p.data_dir + "/CodexHome");
    EXPECT_TRUE(fs::is_directory(p.data_dir + "/CodexHome"));
    // Ends this round's instance through the process layer directly, without the stop command's
    // bookkeeping. The result 1 also confirms that an instance can be found again by a data folder
    // with such characters.
    EXPECT_EQ(stop_profile_instances(p.data_dir, p.app_kind), 1U);
  }
  // Had the substitution in the second name been executed, touch would have left INJ in the
  // working folder of whichever process ran it; the test's own folder and the wrapper folder are
  // looked at.
  EXPECT_FALSE(fs::exists(fs::current_path() / "INJ"));
  EXPECT_FALSE(fs::exists(env.wrappers_root() / "codex" / "INJ"));
}

// A failed wrapper must not cost the user the launch: the result is a success without a wrapper
// path, the reason goes to stderr, and the process gets the same option and CODEX_HOME as through
// the script.
TEST_F(LaunchOps, WrapperFailureFallsBackToADirectStart) {
  env.install_fake_app("codex-desktop");
  const fs::path rec = env.root() / "direct.rec";
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  // A file where the wrapper folder must go: generation fails, the app still starts.
  fs::create_directories(env.wrappers_root());
  // A regular file under this name keeps a folder of the same name from being created.
  write_file(env.wrappers_root() / "codex", "not a folder");
  const Profile p = add_profile(*ctx, AppKind::Codex, "Direct", (env.root() / "data" / "direct").string());
  reaper.watch(p.data_dir, p.app_kind);

  ::testing::internal::CaptureStderr();
  auto r = launch_profile(*ctx, shell, p.id);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_FALSE(r->wrapper_path);
  EXPECT_FALSE(r->profile.wrapper_path);
  // Finding the prefix at position 0 is a starts-with test. The rest of the line is left open
  // because it carries the system's own error text.
  EXPECT_EQ(err.rfind("[velmora] wrapper generation failed, falling back to direct exec: io error: ", 0), 0U) << err;
  EXPECT_EQ(err.back(), '\n');
  const json started = wait_record(rec);
  EXPECT_EQ(started["argv"][1], "--user-data-dir=" + p.data_dir);
  EXPECT_EQ(started["env"]["CODEX_HOME"], p.data_dir + "/CodexHome");
  EXPECT_EQ(history()[0].message, "launched directly");
  // The key stays in the JSON with a null value, so a reader sees "no wrapper" rather than a
  // missing field.
  EXPECT_TRUE(launch_result_to_json(*r)["wrapperPath"].is_null());
}

// Console tools run in the terminal; their wrapper hops through the script, which puts
// the variable into the tool's environment. They are launched again even while open.
TEST_F(LaunchOps, CommandLineToolOpensInTheTerminalEveryTime) {
  const fs::path term = write_stand_in_terminal(env.root() / "term");
  ScopedEnv terminal("TERMINAL", term.string());
  env.install_fake_app("claude");
  const fs::path rec = env.root() / "cli.rec";
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  // With this set the fake tool does not stay running, so no instance is left for the reaper to
  // end.
  ScopedEnv oneshot("VELMORA_FAKE_ONESHOT", "1");
  // The name mixes characters that a file name, a desktop entry and a shell treat differently; the
  // checks below follow it through the file name and the window title.
  const std::string name = "Ops \"A&B\" $(x)";
  const Profile p = add_profile(*ctx, AppKind::ClaudeCli, name, (env.root() / "data" / "cli 'x'").string());
  const fs::path project = env.root() / "src" / "it's $(x)";
  fs::create_directories(project);
  ASSERT_TRUE(set_start_folder(*ctx, shell, p.id, project.string()));

  for (int round = 0; round < 2; ++round) {
    fs::remove(rec);
    fs::remove(env.root() / "term" / "term.out");
    auto r = launch_profile(*ctx, shell, p.id);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_FALSE(r->already_running);
    ASSERT_TRUE(r->wrapper_path);
    // In the file name the double quotes become dashes while the ampersand and $(x) stay, giving
    // "Ops -A&B- $(x)". The first eight characters of the profile id follow, which tells apart
    // names that become equal after replacement. The plain name "Work" in the desktop test gets no
    // such suffix.
    EXPECT_EQ(
        *r->wrapper_path,
        (env.wrappers_root() / "claude-cli" / ("Claude CLI - Ops -A&B- $(x) (" + to_string(p.id).substr(0, 8) + ").desktop")).string());
    const Record t = read_record(env.root() / "term" / "term.out");
    ASSERT_GE(t.args.size(), 2U);
    EXPECT_EQ(t.args[0], "-T");
    // The title carries the name unchanged, quotes included, as it is an argument and not a file
    // name.
    EXPECT_EQ(t.args[1], "Velmora \u2014 Claude Code (CLI) (" + name + ")");
    const json started = wait_record(rec);
    EXPECT_EQ(started["env"]["CLAUDE_CONFIG_DIR"], p.data_dir + "/claude-home");
    EXPECT_EQ(started["env"]["ANTHROPIC_CONFIG_DIR"], p.data_dir + "/claude-home/anthropic");
    EXPECT_EQ(started["cwd"], project.string());
    // A lone program name: this tool learns its folders from the environment, so no data folder
    // option is passed.
    EXPECT_EQ(started["argv"].size(), 1U);
  }
  EXPECT_FALSE(fs::exists(env.root() / "term" / "x"));
}

// Where a console tool launched from the desktop works: the stored start folder, else the
// profile's most recently bound folder; with neither, or with a start folder that is gone,
// the launch fails saying so and starts nothing (never the home folder).
TEST_F(LaunchOps, ConsoleToolStartsInItsStartFolderElseItsLatestBoundFolder) {
  const fs::path term = write_stand_in_terminal(env.root() / "term");
  ScopedEnv terminal("TERMINAL", term.string());
  env.install_fake_app("codex");
  const fs::path rec = env.root() / "cli.rec";
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  ScopedEnv oneshot("VELMORA_FAKE_ONESHOT", "1");
  const Profile p = add_profile(*ctx, AppKind::CodexCli, "Work", (env.root() / "data" / "work").string());
  const fs::path older = env.root() / "older", latest = env.root() / "latest", chosen = env.root() / "chosen";
  for (const auto& d : {older, latest, chosen}) fs::create_directories(d);
  // Turns success and failure into one string, so each case below is a single comparison. The old
  // record has to go first, or wait_record would return the folder of the previous launch.
  auto launched_in = [&]() -> std::string {
    fs::remove(rec);
    auto r = launch_profile(*ctx, shell, p.id);
    if (!r) return "error: " + r.error().message();
    return wait_record(rec)["cwd"].get<std::string>();
  };

  EXPECT_EQ(launched_in(), "error: Work has no start folder: choose the folder it works in (its settings, or velmoractl set_start_folder)");
  EXPECT_FALSE(fs::exists(rec));
  // A restart that could not start the tool again stops nothing either.
  std::uint32_t running = 0;
  {
    // Unsets the variable for this block so that the instance started here keeps running; the
    // launches further down need it set again, hence the narrow scope.
    ScopedEnv stays("VELMORA_FAKE_ONESHOT", std::nullopt);
    // Started outside launch_profile, which would refuse for lack of a folder, but with the
    // profile's isolation environment, so the process belongs to this profile.
    running = env.start(env.bin() / "codex", {}, isolation_env(p));
  }
  ASSERT_TRUE(wait_until([&] { return platform::process_alive(running); }));
  auto restarted = restart_profile(*ctx, shell, p.id);
  ASSERT_FALSE(restarted);
  EXPECT_EQ(restarted.error().kind(), AppError::Kind::NotFound);
  EXPECT_TRUE(platform::process_alive(running));
  // This process was never given to the reaper, so it is ended by hand.
  env.stop(running);
  ASSERT_TRUE(bind_profile_folder(*ctx, to_string(p.id), latest));
  ASSERT_TRUE(bind_profile_folder(*ctx, to_string(p.id), older));
  ASSERT_TRUE(bind_profile_folder(*ctx, to_string(p.id), latest));  // bound again: the latest
  EXPECT_EQ(launched_in(), latest.string());
  fs::remove(latest);  // a bound folder that is gone is passed over
  EXPECT_EQ(launched_in(), older.string());
  ASSERT_TRUE(set_start_folder(*ctx, shell, p.id, chosen.string()));
  // The chosen folder wins although the older binding still exists.
  EXPECT_EQ(launched_in(), chosen.string());
  fs::remove(chosen);
  // A missing start folder is an error and not a reason to fall back: the bound folder "older" is
  // still there and is not used.
  EXPECT_EQ(launched_in(),
            "error: the start folder of Work (" + chosen.string() + ") no longer exists; choose another in the profile's settings");
}

TEST_F(LaunchOps, RestartReplacesTheRunningInstance) {
  env.install_fake_app("claude-desktop");
  const fs::path rec = env.root() / "claude.rec";
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  const Profile p = add_profile(*ctx, AppKind::Claude, "R", (env.root() / "data" / "r").string());
  reaper.watch(p.data_dir, p.app_kind);
  ASSERT_TRUE(launch_profile(*ctx, shell, p.id));
  const auto first_pid = wait_record(rec)["pid"].get<long>();
  // Without this the next wait_record could return the first instance's pid and the comparison
  // would fail.
  fs::remove(rec);

  auto r = restart_profile(*ctx, shell, p.id);
  ASSERT_TRUE(r) << r.error().message();
  // False here means the old instance was gone before the launch step looked; otherwise the
  // restart would have reported the old one as already running.
  EXPECT_FALSE(r->already_running);
  const auto second_pid = wait_record(rec)["pid"].get<long>();
  EXPECT_NE(first_pid, second_pid);
  EXPECT_FALSE(platform::process_alive(static_cast<std::uint32_t>(first_pid)));
  EXPECT_TRUE(platform::process_alive(static_cast<std::uint32_t>(second_pid)));
  // One refresh for the launch and one for the whole restart; its stop half adds none of its own.
  EXPECT_EQ(shell.tray_refreshes(), 2);
}

// No fake application is installed here, so discovery fails for each kind tried. The failures must
// come before any bookkeeping: store file, history, preferences and tray stay as they were.
TEST_F(LaunchOps, MissingApplicationOrProfileChangesNothing) {
  const Profile p = add_profile(*ctx, AppKind::Claude, "None", (env.root() / "data" / "none").string());
  auto cli = add_profile(*ctx, AppKind::CodexCli, "Cli", (env.root() / "data" / "cli").string());
  // Taken after both profiles are added, so any later difference comes from the failed commands.
  const std::string before = read_file(env.profiles_json());
  auto r = launch_profile(*ctx, shell, p.id);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), AppError::Kind::AppNotInstalled);
  auto rc = launch_profile(*ctx, shell, cli.id);
  ASSERT_FALSE(rc);
  EXPECT_EQ(rc.error().message(), "could not find the `codex` command on PATH. install it with: npm install -g @openai/codex");
  auto official = launch_official(*ctx, AppKind::Codex);
  ASSERT_FALSE(official);
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(shell.tray_refreshes(), 0);
  EXPECT_FALSE(fs::exists(ctx->preferences_path));

  // A fresh id that was never added to the store, so the four commands below meet an unknown
  // profile.
  const Uuid unknown = new_profile_id().value();
  EXPECT_EQ(launch_profile(*ctx, shell, unknown).error().message(), "profile not found");
  EXPECT_EQ(restart_profile(*ctx, shell, unknown).error().message(), "profile not found");
  EXPECT_EQ(stop_profile(*ctx, shell, unknown).error().message(), "profile not found");
  EXPECT_EQ(generate_wrapper(*ctx, unknown).error().message(), "profile not found");
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(read_file(env.profiles_json()), before);
}

TEST_F(LaunchOps, OfficialDesktopAppStartsWithoutAProfile) {
  env.install_fake_app("claude-desktop");
  const fs::path rec = env.root() / "official.rec";
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  // There is no profile data folder by which the reaper could find this process, so it must not
  // stay running.
  ScopedEnv oneshot("VELMORA_FAKE_ONESHOT", "1");
  auto app = launch_official(*ctx, AppKind::Claude);
  ASSERT_TRUE(app) << app.error().message();
  // Just the program, without a data folder option, so the application uses its own default data.
  EXPECT_EQ(wait_record(rec)["argv"].size(), 1U);
  ASSERT_EQ(history().size(), 1U);
  EXPECT_EQ(history()[0].message, "opened Claude Desktop");
  EXPECT_FALSE(history()[0].profile_name);
}

// Stopping an idle profile is a success with count 0 and is still recorded. The two halves differ
// only in the purge preference, so the held work in the second comes from that setting.
TEST_F(LaunchOps, StopRecordsHistoryAndStartsThePurgeInTheBackground) {
  const Profile p = add_profile(*ctx, AppKind::Claude, "Idle", (env.root() / "idle").string());

  auto none = stop_profile(*ctx, shell, p.id);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0U);
  EXPECT_EQ(shell.held(), 0U);
  EXPECT_EQ(lock_recovering(ctx->history)->newest_first().at(0).message, "stopped 0 process(es)");

  // The lock is a temporary released at the end of this statement, before stop_profile runs.
  lock_recovering(ctx->preferences)->auto_purge_cache_on_stop = true;
  auto again = stop_profile(*ctx, shell, p.id);
  ASSERT_TRUE(again);
  // Started even though nothing was stopped, and not run before the command returned.
  EXPECT_EQ(shell.held(), 1U);
}

}  // namespace
}  // namespace velmora
