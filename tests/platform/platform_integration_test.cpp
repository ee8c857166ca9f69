// The Linux platform layer against the real system: folders, file metadata, running and
// starting programs, terminals, the /proc listing and signals.
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "platform/program_search.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <csignal>
#include <thread>

#include "support/test_env.h"

namespace velmora::platform {
namespace {

using velmora::testing::TestEnv;
using velmora::testing::wait_until;

// Each call takes a new listing, so a caller inside wait_until sees a process as soon as it turns
// up. No value means that no listed process has this pid.
std::optional<ProcessRecord> find_pid(std::uint32_t pid) {
  for (auto& r : list_processes())
    if (r.pid == pid) return r;
  return std::nullopt;
}

// Waits for the file to exist, then reads it. A timeout is a non-fatal failure, so the read still
// follows. With exceptions off, text that is not JSON gives a discarded value instead of throwing.
json wait_for_record(const fs::path& file) {
  EXPECT_TRUE(wait_until([&] { return fs::exists(file); })) << file;
  return json::parse(velmora::testing::read_file(file), nullptr, false);
}

// GoogleTest builds a new fixture object for each test, so every test here starts with its own
// TestEnv.
class Platform : public ::testing::Test {
 protected:
  TestEnv env_;
};

TEST_F(Platform, FoldersFollowTheXdgRules) {
  const fs::path home = env_.home();
  EXPECT_EQ(home_dir(), home);
  EXPECT_EQ(roaming_dir(), home / ".config");
  EXPECT_EQ(wrappers_root(home), home / ".local/share/applications/velmora");
  EXPECT_EQ(legacy_wrappers_dir(home), home / ".local/share/applications/Tarnwick");

  // The folder functions must read the variables at each call: the same calls that gave the
  // defaults above now give the new values. A value remembered from the first call would fail
  // here.
  set_env_var("XDG_CONFIG_HOME", "/elsewhere/config");
  set_env_var("XDG_DATA_HOME", "/elsewhere/data");
  EXPECT_EQ(roaming_dir(), fs::path("/elsewhere/config"));
  EXPECT_EQ(wrappers_root(home), fs::path("/elsewhere/data/applications/velmora"));

  // Relative or empty values are ignored, as the XDG rules say.
  set_env_var("XDG_CONFIG_HOME", "relative/config");
  // One variable gets the relative value and the other the empty one, so each kind of bad value is
  // checked through one function. Both must fall back to the folders under home.
  set_env_var("XDG_DATA_HOME", "");
  EXPECT_EQ(roaming_dir(), home / ".config");
  EXPECT_EQ(wrappers_root(home), home / ".local/share/applications/velmora");

  // Without $HOME the passwd entry answers.
  set_env_var("HOME", std::nullopt);
  // Only an absolute path is asked for, because the passwd entry depends on the account that runs
  // the test.
  auto fallback = home_dir();
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->is_absolute());
  EXPECT_EQ(platform_name(), "linux");
}

TEST_F(Platform, EnvironmentValuesThatAreNotUtf8CountAsUnset) {
  // The bytes c3 a9 are one valid two-byte character, while ff can occur nowhere in UTF-8. The
  // variable with ff is set, yet it must read exactly like one that is not.
  set_env_var("VELMORA_TEST_VALUE", "ok \xc3\xa9");
  EXPECT_EQ(env_var("VELMORA_TEST_VALUE"), "ok \xc3\xa9");
  set_env_var("VELMORA_TEST_VALUE", "bad \xff");
  EXPECT_EQ(env_var("VELMORA_TEST_VALUE"), std::nullopt);
  set_env_var("VELMORA_TEST_VALUE", std::nullopt);
  EXPECT_EQ(env_var("VELMORA_TEST_VALUE"), std::nullopt);
}

TEST_F(Platform, FileTypesNeverFollowLinks) {
  // The fifo stands for the things that are neither file, folder nor link. Opening one for reading
  // blocks until a writer comes, so both probes must get their answer without opening it.
  const fs::path dir = env_.root() / "d", file = env_.root() / "f", fifo = env_.root() / "p";
  fs::create_directories(dir);
  velmora::testing::write_file(file, "x");
  fs::create_directory_symlink(dir, env_.root() / "link-to-dir");
  fs::create_symlink(file, env_.root() / "link-to-file");
  // The target is never made. The link itself still exists, so its type is Symlink and not
  // Missing, but following it leads nowhere, so it is no regular file.
  fs::create_symlink(env_.root() / "gone", env_.root() / "dangling");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    FileType type;
    // Kept apart from the type because the two probes treat links differently: file_type looks at
    // the link itself, is_regular_file at what it leads to.
    bool regular;
  };
  const Case cases[] = {
      {dir, FileType::Directory, false},
      {file, FileType::File, true},
      {env_.root() / "link-to-dir", FileType::Symlink, false},
      {env_.root() / "link-to-file", FileType::Symlink, true},  // the probe for an executable follows it
      {env_.root() / "dangling", FileType::Symlink, false},
      {fifo, FileType::Other, false},
      {env_.root() / "missing", FileType::Missing, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_type(c.path), c.type) << c.path;
    EXPECT_EQ(platform::is_regular_file(c.path), c.regular) << c.path;
  }
}

// The shared setup's links: made to a folder or a file, read back, and removed without
// touching what they name; a path that is not a link is never removed as one.
TEST_F(Platform, LinksAreMadeReadAndRemovedAsLinks) {
  const fs::path dir = env_.root() / "source" / "commands", file = env_.root() / "source" / "CLAUDE.md";
  fs::create_directories(dir);
  velmora::testing::write_file(dir / "review.md", "review it");
  velmora::testing::write_file(file, "be brief");
  // One round links to a folder, the other to a file. Both kinds must be made, read and removed by
  // the same three calls.
  for (const auto& target : {dir, file}) {
    const fs::path at = env_.root() / ("link-" + target.filename().string());
    ASSERT_TRUE(platform::make_link(target, at)) << target;
    EXPECT_EQ(file_type(at), FileType::Symlink);
    EXPECT_EQ(platform::link_target(at), target);
    EXPECT_FALSE(platform::make_link(target, at)) << "an existing link is never replaced";
    ASSERT_TRUE(platform::remove_link(at));
    EXPECT_EQ(file_type(at), FileType::Missing);
    // Only the link may be gone. Had the removal followed it, the target would be missing here.
    EXPECT_NE(file_type(target), FileType::Missing);
  }
  // The folder was linked and unlinked in the first round. A removal that went through the link
  // into the folder would have taken this file with it.
  EXPECT_EQ(velmora::testing::read_file(dir / "review.md"), "review it");
  // Real files and folders are refused by both calls. The checks after these show that a refused
  // removal leaves the folder's content and the file in place.
  EXPECT_FALSE(platform::link_target(file));
  EXPECT_FALSE(platform::remove_link(dir));
  EXPECT_FALSE(platform::remove_link(file));
  EXPECT_TRUE(fs::exists(dir / "review.md"));
  EXPECT_TRUE(fs::exists(file));
}

// A run has two kinds of outcome: a program that started gives a result, whatever its exit status,
// and one that could not start gives an error. The table covers the first kind, the loop after it
// the second.
TEST_F(Platform, RunCaptureWaitsAndReportsHowTheProgramEnded) {
  // Each run that starts, and what it must report.
  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> args;
    bool capture_stderr;
    // A program ended by a signal reports 128 plus the signal's number, as shells do, so kill -9
    // gives 137.
    int exit_code;
    std::string out, err;
  };
  // Three million bytes are far more than a pipe holds by default. The script fills stdout first
  // and stderr second, while its shell keeps stdout open. A reader that took stdout to its end
  // before touching stderr would therefore wait forever, as would one that began with stderr.
  const std::string big(3000000, '\0');
  // Programs named without a slash, such as cat and printf, are looked up on PATH. printf repeats
  // its format for each further argument, so "%s|" with three arguments prints three fields, and a
  // split or expanded argument would show in them.
  const Case cases[] = {
      {"exit status, stderr discarded", "/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, false, 3, "out\n", ""},
      {"stderr captured", "/bin/sh", {"-c", "echo out; echo err >&2"}, true, 0, "out\n", "err\n"},
      // Standard input is empty, so a reader ends at once.
      {"empty stdin", "cat", {}, false, 0, "", ""},
      // Both streams full at once must not dead-lock.
      {"both streams full", "/bin/sh", {"-c", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2"}, true, 0, big, big},
      {"killed by a signal", "/bin/sh", {"-c", "kill -9 $$"}, false, 128 + 9, "", ""},
      // Arguments reach the program as they are: nothing is parsed by a shell.
      {"literal arguments", "printf", {"%s|", "a b", "$(x)", "'q'"}, false, 0, "a b|$(x)|'q'|", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run_capture(c.program, c.args, c.capture_stderr);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->exit_code, c.exit_code);
    EXPECT_FALSE(r->timed_out);
    // Sizes are compared first and the contents as plain booleans, so a failure prints at most 200
    // bytes of each stream and not three million.
    EXPECT_EQ(r->out.size(), c.out.size());
    EXPECT_TRUE(r->out == c.out) << r->out.substr(0, 200);
    EXPECT_TRUE(r->err == c.err) << r->err.substr(0, 200);
  }

  // A program that cannot be started is the run's error, worded by the system.
  for (const fs::path& missing : {env_.root() / "no-such-program", fs::path("no-such-program-on-path")}) {
    // One name is a full path and the other needs a PATH lookup. Both must end in error 2, no such
    // file, and not in an exit code that the program itself could have returned.
    const auto r = run_capture(missing, {});
    ASSERT_FALSE(r) << missing;
    EXPECT_EQ(r.error().kind(), AppError::Kind::Io);
    EXPECT_NE(r.error().message().find("(os error 2)"), std::string::npos) << r.error().message();
  }
}

TEST_F(Platform, FindOnPathTakesTheFirstExecutableFile) {
  const fs::path second = env_.root() / "second";
  fs::create_directories(second);
  // Stands earlier on PATH than the executable file of the same name, so the lookup has to pass
  // over it and go on to the next folder.
  velmora::testing::write_file(env_.bin() / "tool", "not executable");
  // A folder normally has its execute bits set, so a check of permissions alone would take it for
  // a program.
  fs::create_directories(env_.bin() / "dir-tool");
  const auto exe = env_.write_script("exe", "true");
  velmora::testing::write_file(second / "tool", "#!/bin/sh\n");
  fs::permissions(second / "tool", fs::perms::owner_all);
  set_env_var("PATH", env_.bin().string() + ":" + second.string());
  EXPECT_EQ(find_on_path("tool"), second / "tool");
  EXPECT_EQ(find_on_path("exe"), exe);
  EXPECT_EQ(find_on_path("dir-tool"), std::nullopt);
  EXPECT_EQ(find_on_path("absent"), std::nullopt);
  EXPECT_EQ(find_on_path(""), std::nullopt);
  // A name that is already a full path comes back as it is, without a search through PATH.
  EXPECT_EQ(find_on_path(exe.string()), exe);
}

TEST_F(Platform, DesktopCandidatesStartWithThePathLookup) {
  // Nothing has been installed on PATH yet, so the fixed place under /opt leads the list.
  EXPECT_EQ(desktop_candidates("claude").front(), fs::path("/opt/Claude/claude"));
  // The program found on PATH is called codex-desktop although the candidates are asked for as
  // "codex". It goes in front, and the fixed /opt/Codex/codex moves to second place.
  const auto on_path = env_.install_fake_app("codex-desktop");
  const auto list = desktop_candidates("codex");
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0], on_path);
  EXPECT_EQ(list[1], fs::path("/opt/Codex/codex"));
}

TEST_F(Platform, SpawnDetachedStartsAnOrphanWithTheExtraEnvironment) {
  const auto app = env_.install_fake_app("claude");
  const auto record = env_.root() / "rec.json";
  // Set in this process too, so the value passed to the start has to replace an inherited one and
  // not merely add a new name.
  set_env_var("CODEX_HOME", "/inherited");
  ASSERT_TRUE(spawn_detached(app, {"--record", record.string(), "--user-data-dir=/x y"},
                             {{"CODEX_HOME", "/override"}, {"CLAUDE_CONFIG_DIR", "/c"}}));
  const json rec = wait_for_record(record);
  // The program writes its own pid into the record, which ties the detached start to the /proc
  // listing further down.
  const auto pid = rec["pid"].get<std::uint32_t>();
  env_.adopt(pid);
  // The argument with a space arrives in one piece, and argv[0] is the full path of the program.
  EXPECT_EQ(rec["argv"], json({app.string(), "--record", record.string(), "--user-data-dir=/x y"}));
  EXPECT_EQ(rec["env"]["CODEX_HOME"], "/override");
  EXPECT_EQ(rec["env"]["CLAUDE_CONFIG_DIR"], "/c");
  set_env_var("CODEX_HOME", std::nullopt);
  // Double-forked: not our child, so it can never become our zombie.
  auto listed = find_pid(pid);
  ASSERT_TRUE(listed);
  // Which process takes over an orphan depends on the system, so the test only asks that it is not
  // this one.
  EXPECT_NE(listed->parent_pid, static_cast<std::uint32_t>(::getpid()));
  EXPECT_TRUE(process_alive(pid));

  auto missing = spawn_detached(env_.root() / "nope", {});
  ASSERT_FALSE(missing);
  // The program would have run two forks away, yet the reason it could not start has to come back
  // to the caller. Error 2 is a missing file; error 13, further down, is a file without execute
  // permission.
  EXPECT_EQ(missing.error().message(), "io error: No such file or directory (os error 2)");
  const auto plain = env_.root() / "plain";
  velmora::testing::write_file(plain, "data");
  EXPECT_EQ(spawn_detached(plain, {}).error().message(), "io error: Permission denied (os error 13)");
}

TEST_F(Platform, TerminalGetsTheTitleAsOneArgumentAndTheVariableInItsEnvironment) {
  const auto terminal = env_.install_fake_app("xterm");
  const auto record = env_.root() / "term.json";
  set_env_var("TERMINAL", terminal.string());
  // The record's path goes through the environment because open_in_terminal builds the terminal's
  // whole command line, which leaves no place for a --record argument.
  set_env_var("VELMORA_FAKE_RECORD", record.string());
  set_env_var("VELMORA_FAKE_ONESHOT", "1");
  // Holds a command substitution in both spellings, a semicolon and quotes. If the title passed
  // through a shell, the recorded argument would differ from this text.
  const std::string title = "Work $(touch pwned) `id`; 'x'";
  ASSERT_TRUE(open_in_terminal("claude", title, {{"CLAUDE_CONFIG_DIR", "/p/claude-home"}}));
  const json rec = wait_for_record(record);
  // The seven are the terminal, -T, the title, one option not checked here, /bin/sh, -c and the
  // script. The count is asserted because the indexes below rely on it.
  ASSERT_EQ(rec["argv"].size(), 7u);
  EXPECT_EQ(rec["argv"][1], "-T");
  EXPECT_EQ(rec["argv"][2], title);
  EXPECT_EQ(rec["argv"][4], "/bin/sh");
  EXPECT_EQ(rec["argv"][5], "-c");
  EXPECT_EQ(rec["env"]["CLAUDE_CONFIG_DIR"], "/p/claude-home");
  EXPECT_EQ(rec["argv"][6].get<std::string>().find("Work"), std::string::npos);  // the title never enters the script

  // The script starts in the home folder, runs the command, then shows the end marker and
  // waits for Enter.
  std::string script = rec["argv"][6];
  // Swapping the command for pwd lets the same script run without Claude and print the folder it
  // starts in.
  script.replace(script.find("claude"), 6, "pwd");
  auto ran = run_capture("/bin/sh", {"-c", script});
  ASSERT_TRUE(ran) << ran.error().message();
  // The first line comes from pwd, the rest from the script. run_capture gives an empty standard
  // input, so the wait for Enter ends at once.
  EXPECT_EQ(ran->out, home_dir()->string() + "\n\n--- done ---\nPress Enter to close . . . ");
}

// A console tool asked to start in a folder starts there, never in the home folder; a
// folder that is gone runs nothing but the end marker.
TEST_F(Platform, TerminalStartsTheCommandInTheFolderAskedFor) {
  const auto terminal = env_.install_fake_app("xterm");
  const auto record = env_.root() / "term.json";
  set_env_var("TERMINAL", terminal.string());
  set_env_var("VELMORA_FAKE_RECORD", record.string());
  set_env_var("VELMORA_FAKE_ONESHOT", "1");
  const fs::path project = env_.root() / "it's $(x) project";
  fs::create_directories(project);
  for (const auto& [start, shown] :
       {std::pair{project, fs::canonical(project).string() + "\n"}, std::pair{env_.root() / "gone", std::string()}}) {
    fs::remove(record);
    ASSERT_TRUE(open_in_terminal("pwd", "T", {}, start));
    const json rec = wait_for_record(record);
    auto ran = run_capture("/bin/sh", {"-c", rec["argv"][6].get<std::string>()});
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_TRUE(ran->out.starts_with(shown + "\n--- done ---")) << ran->out;
  }
}

TEST_F(Platform, UnknownTerminalsGetTheCommonExecuteOption) {
  const auto terminal = env_.install_fake_app("someterm");
  const auto record = env_.root() / "term.json";
  // Only the bare name is given, while the record must show the full path, so the terminal is
  // looked up on PATH.
  set_env_var("TERMINAL", "someterm");
  set_env_var("VELMORA_FAKE_RECORD", record.string());
  set_env_var("VELMORA_FAKE_ONESHOT", "1");
  ASSERT_TRUE(open_in_terminal("true"));
  const json rec = wait_for_record(record);
  EXPECT_EQ(rec["argv"][0], terminal.string());
  EXPECT_EQ(rec["argv"][1], "-e");
  EXPECT_EQ(rec["argv"][2], "/bin/sh");
}

TEST_F(Platform, ProcListingHandlesParenthesesAndSpacesInTheName) {
  const auto odd = env_.install_fake_app("we ird) (x");
  const auto pid = env_.start(odd, {"--user-data-dir=/a", "", "tail"});
  ASSERT_TRUE(wait_until([&] { return find_pid(pid).has_value(); }));
  const auto rec = find_pid(pid);
  EXPECT_EQ(rec->parent_pid, static_cast<std::uint32_t>(::getpid()));
  // Arguments joined by single spaces; an empty argument leaves two.
  EXPECT_EQ(rec->command_line, odd.string() + " --user-data-dir=/a  tail");
  // Kernel threads carry no command line and are left out.
  for (const auto& r : list_processes()) EXPECT_FALSE(r.command_line.empty());
  // The running checks' listing: the same command line and the program, nothing else read.
  std::optional<ProcessRecord> light;
  for (auto& r : list_command_lines())
    if (r.pid == pid) light = r;
  ASSERT_TRUE(light.has_value());
  EXPECT_EQ(*light, ProcessRecord(pid, 0, odd.string() + " --user-data-dir=/a  tail", {}, fs::canonical(odd).string()));
}

// Environments are read only for programs the query names (by the executable or, through a
// link, by argv[0]), and only the variables asked for stay; both listings do the same.
TEST_F(Platform, ListingsKeepOnlyTheQueriedVariablesOfNamedPrograms) {
  const platform::EnvVars vars{{"CODEX_HOME", "/p/codex-home"}, {"CLAUDE_CONFIG_DIR", "/p/claude-home"}, {"UNASKED", "1"}};
  const auto codex = env_.start(env_.install_fake_app("codex"), {}, vars);
  const auto node = env_.start(env_.install_fake_app("node"), {}, vars);
  const auto other = env_.start(env_.install_fake_app("codex-helper"), {}, vars);
  const EnvironmentQuery query{{"codex", "node"}, {"CODEX_HOME", "NOT_SET"}};
  const EnvValues kept{{"CODEX_HOME", "/p/codex-home"}};
  for (const bool full : {true, false}) {
    std::map<std::uint32_t, EnvValues> env;
    ASSERT_TRUE(wait_until([&] {
      env.clear();
      for (const auto& r : full ? list_processes(query) : list_command_lines(query))
        if (r.pid == codex || r.pid == node || r.pid == other) env[r.pid] = r.env;
      // The children have their environment from the start; wait only for all three.
      return env.size() == 3;
    }));
    EXPECT_EQ(env[codex], kept) << full;
    EXPECT_EQ(env[node], kept) << full;
    EXPECT_TRUE(env[other].empty()) << full;
  }
  for (const auto& r : list_processes()) {
    if (r.pid == codex) {
      EXPECT_TRUE(r.env.empty()) << "read without a query";
    }
  }
}

TEST_F(Platform, SignalsReachExactlyTheTreeAsked) {
  const auto app = env_.install_fake_app("claude");
  const auto polite = env_.start(app, {"--user-data-dir=/polite"});
  // Ignores SIGTERM and starts two helpers, so it shows both that a polite request can be outlived
  // and that a forced end takes the children too.
  const auto stubborn = env_.start(app, {"--ignore-term", "--children", "2", "--user-data-dir=/stubborn"});
  const auto bystander = env_.start(app, {"--user-data-dir=/bystander"});
  std::vector<std::uint32_t> helpers;
  ASSERT_TRUE(wait_until([&] {
    // Cleared on every try, otherwise helpers found in an earlier listing would be counted twice.
    helpers.clear();
    for (const auto& r : list_processes())
      if (r.parent_pid == stubborn) helpers.push_back(r.pid);
    return helpers.size() == 2 && find_pid(polite) && find_pid(bystander);
  }));

  request_close(polite);
  request_close(stubborn);
  // SIGTERM is 15, so the expected status is 143.
  EXPECT_EQ(reap_child(polite), 128 + SIGTERM);
  // Gives the signal time to act. Checked at once, the process could still count as alive although
  // it was about to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(process_alive(stubborn));

  terminate_tree(stubborn);
  EXPECT_EQ(reap_child(stubborn), 128 + SIGKILL);
  // The helpers are not children of this test, so it cannot reap them and has to poll until they
  // are gone.
  EXPECT_TRUE(wait_until([&] { return !process_alive(helpers[0]) && !process_alive(helpers[1]); }));
  EXPECT_TRUE(process_alive(bystander));

  // Ids that would address a process group or nothing are refused outright.
  terminate_tree(0);
  // Taken as a signed pid this is -1, which kill() reads as every process the user may signal; 0
  // means the caller's own group. The last check, that this test still runs, would not be reached
  // if either got through.
  terminate_tree(0xFFFFFFFFu);
  request_close(0);
  EXPECT_FALSE(process_alive(0));
  EXPECT_FALSE(process_alive(0xFFFFFFFFu));
  EXPECT_TRUE(process_alive(static_cast<std::uint32_t>(::getpid())));
}

TEST_F(Platform, AZombieIsNotAlive) {
  const auto app = env_.install_fake_app("claude");
  auto pid = spawn_child(app, {"--version"});
  ASSERT_TRUE(pid);
  // Exited but not yet reaped: still in /proc, no longer running.
  EXPECT_TRUE(wait_until([&] { return !process_alive(*pid); }));
  // The status can still be collected after process_alive has said no, so that check must not reap
  // the process itself.
  EXPECT_EQ(reap_child(*pid), 0);
  EXPECT_FALSE(process_alive(*pid));
}

}  // namespace
}  // namespace velmora::platform
