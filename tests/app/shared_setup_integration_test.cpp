// The shared setup: the user's own ~/.claude items linked into a console profile's folder,
// what each item's state is, and every operation that walks a data folder treating those
// links as links, so the user's own setup is never deleted, counted, moved or copied.
#include <gtest/gtest.h>

#include <map>

#include "app/login_backups.h"
#include "app/login_reset.h"
#include "app/maintenance_ops.h"
#include "app/preferences_ops.h"
#include "app/profile_ops.h"
#include "app/shared_setup_ops.h"
#include "support/data_dirs.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Every entry under `root` (not following links) with a file's bytes or a link's target.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink())
      out[rel] = "link -> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "folder";
    else
      out[rel] = read_file(it->path());
  }
  return out;
}

std::map<std::string, std::string> states_of(const std::vector<SharedItemStatus>& list) {
  std::map<std::string, std::string> out;
  for (const auto& s : list) out[s.item] = std::string(wire_name(s.state));
  return out;
}

class SharedSetup : public ::testing::Test {
 protected:
  TestEnv env_;
  FakeShell shell_;
  fs::path source_ = env_.home() / ".claude";
  std::unique_ptr<AppCtx> ctx_;

  void SetUp() override {
    write_file(source_ / "CLAUDE.md", "be brief");
    write_file(source_ / "settings.json", "{\"theme\":\"dark\"}");
    write_file(source_ / "commands" / "review.md", "review it");
    write_file(source_ / "commands" / "Cache" / "keep.bin", "not a cache of ours");
    write_file(source_ / ".credentials.json", "the user's own login");
    ctx_ = make_ctx(env_);
  }
  Profile create(const std::string& name) {
    auto p = create_profile(*ctx_, {AppKind::ClaudeCli, name, ProfileColor::Blue, false});
    EXPECT_TRUE(p) << p.error().message();
    auto on = set_shared_setup(*ctx_, p->id, true);
    EXPECT_TRUE(on) << on.error().message();
    return *on;
  }
  fs::path home_of(const Profile& p) { return fs::path(p.data_dir) / "claude-home"; }
};

TEST_F(SharedSetup, ItemsAreLinkedOwnCopiesKeptAndBrokenLinksReported) {
  const Profile work = create("Work");
  // The second profile had its own instructions before the switch went on.
  auto personal = create_profile(*ctx_, {AppKind::ClaudeCli, "Personal", ProfileColor::Green, false});
  ASSERT_TRUE(personal);
  write_file(home_of(*personal) / "CLAUDE.md", "my own");
  ASSERT_TRUE(set_shared_setup(*ctx_, personal->id, true));

  auto states = shared_setup_of(*ctx_, work.id);
  ASSERT_TRUE(states) << states.error().message();
  EXPECT_EQ(states_of(*states), (std::map<std::string, std::string>{{"CLAUDE.md", "linked"},
                                                                    {"settings.json", "linked"},
                                                                    {"commands", "linked"},
                                                                    {"agents", "missing-in-source"},
                                                                    {"MCP servers", "missing-in-source"},
                                                                    {"skills", "missing-in-source"},
                                                                    {"plugins", "missing-in-source"},
                                                                    {"output-styles", "missing-in-source"}}));
  EXPECT_EQ(read_file(home_of(work) / "commands" / "review.md"), "review it");
  // Credentials are never shared.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_of(work) / ".credentials.json")));
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, personal->id))["CLAUDE.md"], "own-copy");

  // Claude Code makes its own plugins/ at its first start: while the user's setup has none,
  // there is nothing to share and nothing to act on, so it is "absent", never an own copy.
  fs::create_directories(home_of(work) / "plugins" / "marketplaces");
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, work.id))["plugins"], "absent");
  auto none = use_shared_copy(*ctx_, work.id, "plugins");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), (source_ / "plugins").string() + " does not exist: there is nothing to share");
  EXPECT_TRUE(fs::is_directory(home_of(work) / "plugins" / "marketplaces"));
  fs::create_directories(source_ / "plugins");  // once the user has one, it can be shared
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, work.id))["plugins"], "own-copy");

  // An item added to the source later reaches the profile at its next refresh.
  write_file(source_ / "agents" / "a.md", "agent");
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, work.id))["agents"], "linked");

  // Removed from the source: a broken link, said out loud; back again: linked again.
  fs::rename(source_ / "settings.json", env_.root() / "settings.json");
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, work.id))["settings.json"], "broken-link");
  fs::rename(env_.root() / "settings.json", source_ / "settings.json");
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, work.id))["settings.json"], "linked");

  // The own copy moves aside into the backups on request, and the shared one takes its place.
  auto moved = use_shared_copy(*ctx_, personal->id, "CLAUDE.md");
  ASSERT_TRUE(moved) << moved.error().message();
  EXPECT_EQ(read_file(*moved), "my own");
  EXPECT_EQ(read_file(home_of(*personal) / "CLAUDE.md"), "be brief");
  EXPECT_FALSE(use_shared_copy(*ctx_, personal->id, ".credentials.json"));

  // Off: the links go, own files stay.
  write_file(home_of(work) / "mine.txt", "x");
  ASSERT_TRUE(set_shared_setup(*ctx_, work.id, false));
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_of(work) / "CLAUDE.md")));
  EXPECT_TRUE(fs::exists(home_of(work) / "mine.txt"));
  // A desktop profile has no shared setup.
  auto desktop = create_profile(*ctx_, {AppKind::Claude, "Desk", ProfileColor::Blue, false});
  ASSERT_TRUE(desktop);
  EXPECT_FALSE(set_shared_setup(*ctx_, desktop->id, true));
}

// Off removes only links of ours, and before "off" is saved: killed in between, the profile
// is still on and its next launch links again; a link that cannot go leaves it on; a profile
// saved off with links of ours left loses them at its next launch.
TEST_F(SharedSetup, OffRemovesOnlyOurLinksAndNeverSaysOffWhileTheyStay) {
  const Profile work = create("Work");
  const fs::path home = home_of(work);
  const std::string id = to_string(work.id);
  // Links the user made himself: to a folder of his, and into the source but under another
  // item's name. Neither is ours.
  fs::create_directories(env_.root() / "my-skills");
  fs::create_symlink(env_.root() / "my-skills", home / "skills");
  fs::create_symlink(source_ / "commands", home / "output-styles");
  auto on_disk = [&] { return json::parse(read_file(env_.profiles_json()))[0].value("sharedSetup", false); };
  auto ours_present = [&] { return fs::is_symlink(home / "CLAUDE.md") && fs::is_symlink(home / "settings.json"); };
  env_.write_script("claude", "exit 0\n");

  // Killed after the links went and before the save: still on, and a launch links again.
  auto r = as_ctl_result(platform::run_capture(
      "/usr/bin/env",
      {"VELMORA_TEST_STOP_AT=shared-links-removed", VELMORA_CTL, "set_shared_setup", json{{"id", id}, {"enabled", false}}.dump()}, true));
  EXPECT_EQ(r.exit_code, 137) << r.err;
  EXPECT_TRUE(on_disk());
  EXPECT_FALSE(fs::exists(fs::symlink_status(home / "CLAUDE.md")));
  r = env_.ctl_raw({"run", id});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ours_present());

  // A link that cannot be removed: reported, and the profile stays on.
  if (set_immutable(home, true)) {
    auto off = set_shared_setup(*ctx_, work.id, false);
    set_immutable(home, false);
    ASSERT_FALSE(off);
    EXPECT_NE(off.error().message().find("stays on"), std::string::npos) << off.error().message();
    EXPECT_TRUE(on_disk());
    EXPECT_TRUE(ours_present());
  }

  // Off: ours go, the user's stay as they were.
  ASSERT_TRUE(set_shared_setup(*ctx_, work.id, false));
  EXPECT_FALSE(on_disk());
  EXPECT_FALSE(fs::exists(fs::symlink_status(home / "CLAUDE.md")));
  EXPECT_EQ(fs::read_symlink(home / "skills"), env_.root() / "my-skills");
  EXPECT_EQ(fs::read_symlink(home / "output-styles"), source_ / "commands");

  // Saved off with links of ours left (as an earlier version could leave it): the next
  // launch removes them, and only them.
  fs::create_symlink(source_ / "CLAUDE.md", home / "CLAUDE.md");
  r = env_.ctl_raw({"run", id});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(home / "CLAUDE.md")));
  EXPECT_TRUE(fs::is_symlink(home / "skills"));
  EXPECT_TRUE(fs::is_symlink(home / "output-styles"));
}

// A claude-home that is itself a link to the user's own setup: its items are the source's
// own, never the profile's copy, so "Use shared" does not move the user's file away.
TEST_F(SharedSetup, AHomeLinkedToTheSourceHasNoOwnCopyToMoveAside) {
  auto p = create_profile(*ctx_, {AppKind::ClaudeCli, "Linked", ProfileColor::Blue, false});
  ASSERT_TRUE(p);
  std::error_code ec;
  fs::remove_all(home_of(*p), ec);
  fs::create_directories(home_of(*p).parent_path());
  fs::create_directory_symlink(source_, home_of(*p));
  ASSERT_TRUE(set_shared_setup(*ctx_, p->id, true));
  const auto before = tree_of(source_);

  auto states = shared_setup_of(*ctx_, p->id);
  ASSERT_TRUE(states) << states.error().message();
  EXPECT_EQ(states_of(*states)["CLAUDE.md"], "linked");
  EXPECT_EQ(states_of(*states)["commands"], "linked");
  auto moved = use_shared_copy(*ctx_, p->id, "CLAUDE.md");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message(), "the profile has no own copy of CLAUDE.md");
  ASSERT_TRUE(set_shared_setup(*ctx_, p->id, false));
  EXPECT_EQ(tree_of(source_), before);
  EXPECT_EQ(read_file(source_ / "CLAUDE.md"), "be brief");
}

// The preference narrows what is shared: a link of ours to an item taken off the list goes
// at once, an own copy of it stays, and an item not chosen cannot be taken from the source.
TEST_F(SharedSetup, TheChosenItemsAreWhatIsLinked) {
  const Profile work = create("Work");
  write_file(home_of(work) / "settings.json.keep", "x");
  ASSERT_EQ(states_of(*shared_setup_of(*ctx_, work.id))["settings.json"], "linked");

  Preferences next = get_preferences(*ctx_);
  next.shared_items[AppKind::ClaudeCli] = {"CLAUDE.md"};
  ASSERT_TRUE(update_preferences(*ctx_, shell_, next));
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_of(work) / "settings.json")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_of(work) / "commands")));
  EXPECT_TRUE(fs::is_symlink(home_of(work) / "CLAUDE.md"));
  EXPECT_TRUE(fs::exists(home_of(work) / "settings.json.keep"));
  EXPECT_EQ(states_of(*shared_setup_of(*ctx_, work.id)), (std::map<std::string, std::string>{{"CLAUDE.md", "linked"}}));
  EXPECT_TRUE(fs::exists(source_ / "settings.json"));

  write_file(home_of(work) / "settings.json", "own");
  auto refused = use_shared_copy(*ctx_, work.id, "settings.json");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("not chosen for sharing"), std::string::npos);
  EXPECT_EQ(read_file(home_of(work) / "settings.json"), "own");
}

TEST_F(SharedSetup, OperationsThatWalkADataFolderLeaveTheSourceUntouched) {
  const auto before = tree_of(source_);
  const Profile work = create("Work");
  ASSERT_TRUE(shared_setup_of(*ctx_, work.id));
  write_file(home_of(work) / "own.txt", "12345");

  // The size counts the profile's own bytes only; a purge never reaches through a link.
  auto size = profile_data_size(*ctx_, work.id);
  ASSERT_TRUE(size) << size.error().message();
  EXPECT_EQ(size->total, 5U);
  ASSERT_TRUE(purge_profile_cache(*ctx_, work.id));
  EXPECT_EQ(tree_of(source_), before) << "purge";

  // A reset moves the links into the backup as links; a restore moves them back.
  auto reset = reset_profile_login(*ctx_, work.id);
  ASSERT_TRUE(reset) << reset.error().message();
  EXPECT_EQ(tree_of(source_), before) << "reset";
  auto restored = restore_login_backup(*ctx_, work.id, *reset->backup_path);
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(tree_of(source_), before) << "restore";
  EXPECT_EQ(read_file(home_of(work) / "CLAUDE.md"), "be brief");

  // Backups, wipes and imports never follow a link either.
  auto backups = list_login_backups(*ctx_, work.id);
  ASSERT_TRUE(backups);
  for (const auto& b : *backups) ASSERT_TRUE(delete_login_backup(*ctx_, work.id, b.path.string()));
  EXPECT_EQ(tree_of(source_), before) << "delete backup";
  auto imported = create_profile(*ctx_, {AppKind::ClaudeCli, "Imported", ProfileColor::Blue, true});
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(tree_of(source_), before) << "import";
  ASSERT_TRUE(delete_profile(*ctx_, shell_, work.id, true));
  EXPECT_EQ(tree_of(source_), before) << "wipe";
}

}  // namespace
}  // namespace velmora
