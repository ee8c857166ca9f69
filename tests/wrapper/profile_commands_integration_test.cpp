// Per-profile commands as an engine: their names, and files that are Velmora's own.
#include "wrapper/profile_commands.h"

#include <gtest/gtest.h>

#include "support/launch_fixtures.h"
#include "platform/launchers.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file_mode;

// These tests drive the per-profile commands from profile to file: a plan turns profiles into
// command names, paths and ids, and a sync makes a scratch folder match that plan. Each sync
// reports what it wrote, removed, found blocked or failed at, and the tests compare those lists
// with the files on disk. Several tests sync the same folder repeatedly, so a step relies on the
// files left by the one before it and the order of calls matters. The configuration label passed
// to a sync decides which files count as its own; the rest must survive.
constexpr const char* kConfig = "/home/u/.config/Velmora";

// A slug keeps ASCII letters, lowered, and digits; each run of other bytes becomes one dash, with
// none at either end. So "Ünïcode Name" loses its first letter, gets a dash for the ï and ends as
// "n-code-name". A name with no ASCII letter or digit gives an empty slug, which the planner has
// to handle.
TEST(ProfileCommandNames, SlugsFromNames) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Work", "work"},          {"Client: Acme", "client-acme"}, {"  a  b  ", "a-b"}, {"x/y\\z", "x-y-z"}, {"工作 2", "2"}, {"工作", ""},
      {"$(touch x)", "touch-x"}, {"Ünïcode Name", "n-code-name"}, {"A1--B2", "a1-b2"},
  };
  for (const auto& [name, slug] : cases) EXPECT_EQ(command_slug(name), slug) << name;
}

TEST(ProfileCommandNames, OneCommandPerConsoleProfileTheOlderKeepsAClashingName) {
  auto profile = [](AppKind kind, std::string name, int age) {
    Profile p;
    p.id = new_profile_id().value();
    p.app_kind = kind;
    p.name = std::move(name);
    // A larger age gives an earlier creation time: age 1 is second 999 and age 2 is second 998, so
    // "Client: Acme" is older than "client/acme" although it comes later in the list.
    p.created_at = Timestamp{} + std::chrono::seconds(1000 - age);
    return p;
  };
  const std::vector<Profile> profiles{
      profile(AppKind::ClaudeCli, "client/acme", 1),                                        // younger, listed first
      profile(AppKind::ClaudeCli, "Client: Acme", 2), profile(AppKind::Claude, "Work", 3),  // desktop: no command
      profile(AppKind::CodexCli, "Work", 4),          profile(AppKind::CodexCli, "工作", 5),
  };
  const fs::path dir = "/bin-dir";
  const auto plan = plan_profile_commands(profiles, dir);
  std::vector<std::string> names;
  for (const auto& c : plan) names.push_back(c.command);
  const std::string young = to_string(profiles[0].id).substr(0, 8);
  const std::string unnamed = to_string(profiles[4].id).substr(0, 8);
  // The plan keeps the list's order and skips the desktop profile, so plan[2] belongs to
  // profiles[3]. Both Acme names slug to "client-acme": the older keeps the plain command and the
  // younger adds the first eight characters of its id. An empty slug leaves those characters alone
  // after the prefix.
  EXPECT_EQ(names, (std::vector<std::string>{"claude-client-acme-" + young, "claude-client-acme", "codex-work", "codex-" + unnamed}));
  EXPECT_EQ(plan[2].path, dir / "codex-work");
  EXPECT_EQ(plan[2].id, profiles[3].id);
}

TEST(ProfileCommandFiles, WritesRemovesAndNeverTouchesAnotherProgramsFile) {
  TempHome scratch;
  const fs::path dir = scratch.root() / "bin";
  Profile work;
  work.id = new_profile_id().value();
  work.app_kind = AppKind::ClaudeCli;
  work.name = "Work";
  Profile mine = work;
  // The copy needs its own id, or both profiles would claim the same one.
  mine.id = new_profile_id().value();
  mine.app_kind = AppKind::CodexCli;
  mine.name = "Mine";

  // Someone else's command holds one of the names; a link and an unrelated script sit beside.
  write_file_mode(dir / "codex-mine", "#!/bin/sh\necho theirs\n", fs::perms(0755));
  write_file_mode(dir / "other", "#!/bin/sh\n# Velmora profile command\n", fs::perms(0755));
  // The link has a name that looks like a profile command and leads to a script with a
  // Velmora-like comment, yet it must count as foreign and stay.
  fs::create_symlink(dir / "other", dir / "claude-old");

  auto sync = sync_profile_commands(plan_profile_commands({work, mine}, dir), dir, "/opt/velmora/velmoractl", kConfig);
  EXPECT_EQ(sync.written, (std::vector<fs::path>{dir / "claude-work"}));
  // The pair holds the wanted path and the file in its way. They are equal here because the
  // obstacle sits at the wanted path itself.
  EXPECT_EQ(sync.blocked, (std::vector<BlockedCommand>{{dir / "codex-mine", dir / "codex-mine"}}));
  EXPECT_TRUE(sync.removed.empty());
  EXPECT_EQ(read_file(dir / "codex-mine"), "#!/bin/sh\necho theirs\n");
  const std::string text = read_file(dir / "claude-work");
  // The script names the profile by id, not by name, and the quoted "$@" hands on each argument
  // whole, spaces included.
  EXPECT_NE(text.find("exec '/opt/velmora/velmoractl' run '" + to_string(work.id) + "' -- \"$@\"\n"), std::string::npos) << text;
  EXPECT_EQ(fs::status(dir / "claude-work").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(command_file_state(dir / "claude-work", kConfig), CommandFileState::Ours);
  EXPECT_EQ(command_file_state(dir / "claude-old", kConfig), CommandFileState::Foreign);

  // Up to date: nothing written again. Renamed: the old file goes, the new one comes.
  EXPECT_TRUE(sync_profile_commands(plan_profile_commands({work}, dir), dir, "/opt/velmora/velmoractl", kConfig).written.empty());
  // Only the name changes, not the id, so the sync has to retire claude-work by noticing that no
  // planned command wants it any more.
  work.name = "Job";
  sync = sync_profile_commands(plan_profile_commands({work}, dir), dir, "/opt/velmora/velmoractl", kConfig);
  EXPECT_EQ(sync.written, (std::vector<fs::path>{dir / "claude-job"}));
  EXPECT_EQ(sync.removed, (std::vector<fs::path>{dir / "claude-work"}));

  // Nothing wanted: only Velmora's own file goes.
  sync = sync_profile_commands({}, dir, "/opt/velmora/velmoractl", kConfig);
  EXPECT_EQ(sync.removed, (std::vector<fs::path>{dir / "claude-job"}));
  // symlink_status looks at the link itself, so claude-old is checked as an entry of its own and
  // not through its target.
  for (const char* kept : {"codex-mine", "other", "claude-old"}) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / kept))) << kept;
}

// The creation time is not set here, so these profiles do not suit a test where age settles a name
// clash.
Profile cli_profile(AppKind kind, const std::string& name) {
  Profile p;
  p.id = new_profile_id().value();
  p.app_kind = kind;
  p.name = name;
  return p;
}

TEST(ProfileCommandFiles, EachConfigurationKeepsToItsOwnCommandsAndAnEarlierVersionsAreNeverRemoved) {
  TempHome scratch;
  const fs::path dir = scratch.root() / "bin";
  // A program of the same name on PATH blocks a command, so PATH is pinned to keep the result from
  // depending on the folders of whoever runs the tests.
  testing::ScopedEnv path("PATH", "/usr/bin:/bin");
  const Profile work = cli_profile(AppKind::ClaudeCli, "Work");
  const Profile mine = cli_profile(AppKind::CodexCli, "Mine");
  // The label is written into each script as one comment line. Percent signs are escaped along
  // with line breaks, so a path holding a literal "%0A" cannot get the label of a path with a real
  // break.
  const std::string first = configuration_label("/home/u/.config/Velmora");
  const std::string second = configuration_label("/home/u/other config/Velmora");
  // An earlier version's command (the mark, no configuration) for a name no one wants now.
  const std::string legacy = "#!/bin/sh\n# Velmora profile command: Velmora rewrites and removes this file.\nexec velmoractl run x\n";
  write_file_mode(dir / "claude-gone", legacy, fs::perms(0755));

  auto a = sync_profile_commands(plan_profile_commands({work}, dir), dir, "/opt/a/velmoractl", first);
  EXPECT_EQ(a.written, (std::vector<fs::path>{dir / "claude-work"}));
  // The second configuration wants both names, but claude-work already carries the first one's
  // label, so it is reported as blocked and left alone.
  auto b = sync_profile_commands(plan_profile_commands({mine, work}, dir), dir, "/opt/b/velmoractl", second);
  EXPECT_EQ(b.written, (std::vector<fs::path>{dir / "codex-mine"}));
  EXPECT_EQ(b.blocked, (std::vector<BlockedCommand>{{dir / "claude-work", dir / "claude-work"}}));
  EXPECT_EQ(command_file_state(dir / "claude-work", second), CommandFileState::Foreign);

  // Turning the commands off in one configuration removes only its own.
  a = sync_profile_commands({}, dir, "/opt/a/velmoractl", first);
  EXPECT_EQ(a.removed, (std::vector<fs::path>{dir / "claude-work"}));
  b = sync_profile_commands({}, dir, "/opt/b/velmoractl", second);
  EXPECT_EQ(b.removed, (std::vector<fs::path>{dir / "codex-mine"}));
  // With no configuration named in it, the old file cannot be tied to either label, so it outlasts
  // every sync above.
  EXPECT_EQ(read_file(dir / "claude-gone"), legacy);

  // An earlier version's file under a wanted name is rewritten with the configuration.
  write_file_mode(dir / "claude-work", legacy, fs::perms(0755));
  // Unlike claude-gone, this old file has a name that a profile wants, so it is taken over instead
  // of blocking the command.
  a = sync_profile_commands(plan_profile_commands({work}, dir), dir, "/opt/a/velmoractl", first);
  EXPECT_EQ(a.written, (std::vector<fs::path>{dir / "claude-work"}));
  EXPECT_NE(read_file(dir / "claude-work").find("\n# Velmora configuration: /home/u/.config/Velmora\n"), std::string::npos);

  // A configuration whose path holds a line break still names it on one line.
  EXPECT_EQ(configuration_label("/a%b\nc\rd"), "/a%25b%0Ac%0Dd");
}

TEST(ProfileCommandFiles, ACommandThatAnotherProgramOnPathWouldShadowIsNotWritten) {
  TempHome scratch;
  const fs::path dir = scratch.root() / "bin";
  const fs::path tools = scratch.root() / "tools";
  write_file_mode(tools / "claude-monitor", "#!/bin/sh\necho monitor\n", fs::perms(0755));
  write_file_mode(tools / "codex-notes", "not a program\n", fs::perms(0644));  // not executable: no clash
  // Our own folder on PATH, a relative entry and the other program's folder after it.
  testing::ScopedEnv path("PATH", dir.string() + "::.:" + tools.string() + ":/usr/bin:/bin");
  const Profile monitor = cli_profile(AppKind::ClaudeCli, "Monitor");
  const Profile notes = cli_profile(AppKind::CodexCli, "Notes");
  // Written by an earlier sync, before the other program was installed.
  write_file_mode(dir / "claude-monitor", platform::profile_command_text("/opt/a/velmoractl", to_string(monitor.id), kConfig),
                  fs::perms(0755));

  const auto sync = sync_profile_commands(plan_profile_commands({monitor, notes}, dir), dir, "/opt/a/velmoractl", kConfig);
  // The other program blocks the name even though its folder comes later on PATH than ours. The
  // second path now names that program, not the wanted file.
  EXPECT_EQ(sync.blocked, (std::vector<BlockedCommand>{{dir / "claude-monitor", tools / "claude-monitor"}}));
  EXPECT_EQ(sync.written, (std::vector<fs::path>{dir / "codex-notes"}));
  // A blocked command also loses the file an earlier sync wrote, although its profile is still in
  // the plan.
  EXPECT_EQ(sync.removed, (std::vector<fs::path>{dir / "claude-monitor"}));
  EXPECT_EQ(read_file(tools / "claude-monitor"), "#!/bin/sh\necho monitor\n");
  const auto plan = plan_profile_commands({monitor}, dir);
  // The same answer can be had for one planned command without a sync, and after our own file has
  // gone.
  EXPECT_EQ(command_blocker(plan[0], dir, kConfig), tools / "claude-monitor");
}

TEST(ProfileCommandFiles, AVelmoractlWithoutAnAbsolutePathIsNeverWrittenIntoAScript) {
  TempHome scratch;
  const fs::path dir = scratch.root() / "bin";
  const Profile work = cli_profile(AppKind::ClaudeCli, "Work");
  // The script may be run from any folder, where a relative path would lead elsewhere and a bare
  // name would depend on PATH. All three forms must therefore be refused before a file is written.
  for (const char* ctl : {"./velmoractl", "velmoractl", "bin/velmoractl"}) {
    SCOPED_TRACE(ctl);
    const auto sync = sync_profile_commands(plan_profile_commands({work}, dir), dir, ctl, kConfig);
    EXPECT_TRUE(sync.written.empty());
    EXPECT_EQ(sync.failures, std::vector<std::string>{"no profile command written: velmoractl was found only as '" + std::string(ctl) +
                                                      "', not at an absolute path"});
    EXPECT_FALSE(fs::exists(dir / "claude-work"));
  }
}

}  // namespace
}  // namespace velmora
