// Per-profile commands as an engine: their names, and files that are Velmora's own.
#include "wrapper/profile_commands.h"

#include <gtest/gtest.h>

#include "support/launch_fixtures.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::TempHome;
using testing::read_file;
using testing::write_file_mode;

TEST(ProfileCommandNames, SlugsFromNames) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Work", "work"},         {"Client: Acme", "client-acme"}, {"  a  b  ", "a-b"},
      {"x/y\\z", "x-y-z"},      {"工作 2", "2"},                  {"工作", ""},
      {"$(touch x)", "touch-x"}, {"Ünïcode Name", "n-code-name"}, {"A1--B2", "a1-b2"},
  };
  for (const auto& [name, slug] : cases) EXPECT_EQ(command_slug(name), slug) << name;
}

TEST(ProfileCommandNames, OneCommandPerConsoleProfileTheOlderKeepsAClashingName) {
  auto profile = [](AppKind kind, std::string name, int age) {
    Profile p;
    p.id = new_profile_id();
    p.app_kind = kind;
    p.name = std::move(name);
    p.created_at = Timestamp{} + std::chrono::seconds(1000 - age);
    return p;
  };
  const std::vector<Profile> profiles{
      profile(AppKind::ClaudeCli, "client/acme", 1),  // younger, listed first
      profile(AppKind::ClaudeCli, "Client: Acme", 2),
      profile(AppKind::Claude, "Work", 3),            // desktop: no command
      profile(AppKind::CodexCli, "Work", 4),
      profile(AppKind::CodexCli, "工作", 5),
  };
  const fs::path dir = "/bin-dir";
  const auto plan = plan_profile_commands(profiles, dir);
  std::vector<std::string> names;
  for (const auto& c : plan) names.push_back(c.command);
  const std::string young = to_string(profiles[0].id).substr(0, 8);
  const std::string unnamed = to_string(profiles[4].id).substr(0, 8);
  EXPECT_EQ(names, (std::vector<std::string>{"claude-client-acme-" + young, "claude-client-acme", "codex-work", "codex-" + unnamed}));
  EXPECT_EQ(plan[2].path, dir / "codex-work");
  EXPECT_EQ(plan[2].id, profiles[3].id);
}

TEST(ProfileCommandFiles, WritesRemovesAndNeverTouchesAnotherProgramsFile) {
  TempHome scratch;
  const fs::path dir = scratch.root() / "bin";
  Profile work;
  work.id = new_profile_id();
  work.app_kind = AppKind::ClaudeCli;
  work.name = "Work";
  Profile mine = work;
  mine.id = new_profile_id();
  mine.app_kind = AppKind::CodexCli;
  mine.name = "Mine";

  // Someone else's command holds one of the names; a link and an unrelated script sit beside.
  write_file_mode(dir / "codex-mine", "#!/bin/sh\necho theirs\n", fs::perms(0755));
  write_file_mode(dir / "other", "#!/bin/sh\n# Velmora profile command\n", fs::perms(0755));
  fs::create_symlink(dir / "other", dir / "claude-old");

  auto sync = sync_profile_commands(plan_profile_commands({work, mine}, dir), dir, "/opt/velmora/velmoractl");
  EXPECT_EQ(sync.written, (std::vector<fs::path>{dir / "claude-work"}));
  EXPECT_EQ(sync.blocked, (std::vector<fs::path>{dir / "codex-mine"}));
  EXPECT_TRUE(sync.removed.empty());
  EXPECT_EQ(read_file(dir / "codex-mine"), "#!/bin/sh\necho theirs\n");
  const std::string text = read_file(dir / "claude-work");
  EXPECT_NE(text.find("exec '/opt/velmora/velmoractl' run '" + to_string(work.id) + "' -- \"$@\"\n"), std::string::npos) << text;
  EXPECT_EQ(fs::status(dir / "claude-work").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(command_file_state(dir / "claude-work"), CommandFileState::Ours);
  EXPECT_EQ(command_file_state(dir / "claude-old"), CommandFileState::Foreign);

  // Up to date: nothing written again. Renamed: the old file goes, the new one comes.
  EXPECT_TRUE(sync_profile_commands(plan_profile_commands({work}, dir), dir, "/opt/velmora/velmoractl").written.empty());
  work.name = "Job";
  sync = sync_profile_commands(plan_profile_commands({work}, dir), dir, "/opt/velmora/velmoractl");
  EXPECT_EQ(sync.written, (std::vector<fs::path>{dir / "claude-job"}));
  EXPECT_EQ(sync.removed, (std::vector<fs::path>{dir / "claude-work"}));

  // Nothing wanted: only Velmora's own file goes.
  sync = sync_profile_commands({}, dir, "/opt/velmora/velmoractl");
  EXPECT_EQ(sync.removed, (std::vector<fs::path>{dir / "claude-job"}));
  for (const char* kept : {"codex-mine", "other", "claude-old"}) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / kept))) << kept;
}

}  // namespace
}  // namespace velmora
