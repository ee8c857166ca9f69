// profiles.json may be edited by hand, so its paths are only text. These tests give the
// profile operations paths that point outside Velmora's folders (a personal folder, the home
// folder, links, "..") on a temporary home and check that nothing outside is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_ctx.h"
#include "app/launch_ops.h"
#include "app/login_backups.h"
#include "app/login_reset.h"
#include "app/maintenance_ops.h"
#include "app/process_cache.h"
#include "app/profile_ops.h"
#include "base/worker_pool.h"
#include "model/text_path.h"
#include "process/inventory.h"
#include "store/login_backup.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"
#include "support/fake_shell.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::write_file;

// A temporary home with a profile store in it, and helpers that write what a hand edit could have
// written. The tests then run the real operations and look at the disk.
class HandEditedPaths : public ::testing::Test {
 protected:
  HandEditedPaths()
      : ctx_(std::make_unique<AppCtx>(env_.app_root() / "preferences.json", Preferences{},
                                      resolve_storage_roots(env_.home(), env_.roaming(), env_.wrappers_root()))),
        shell_(pool_) {
    // EXPECT and not ASSERT, because ASSERT returns from the function and that does not compile in
    // a constructor.
    EXPECT_TRUE(initialize_store(*lock_recovering(ctx_->profile_store)));
  }

  // A profile whose dataDir and wrapper are whatever a hand edit put there.
  Profile add(const std::string& name, const std::string& data_dir, std::optional<std::string> wrapper = std::nullopt,
              AppKind kind = AppKind::Claude) {
    Profile p;
    p.id = new_profile_id().value();
    p.app_kind = kind;
    p.name = name;
    p.data_dir = data_dir;
    p.wrapper_path = std::move(wrapper);
    p.created_at = now_utc();
    // Goes around create_profile, which would choose the paths itself. The profile is put into the
    // store in memory and saved to the file as well, so both hold the same odd paths. It is
    // appended last, which the rename test relies on.
    auto store = lock_recovering(ctx_->profile_store);
    store->profiles.push_back(p);
    EXPECT_TRUE(save_profiles(*store));
    return p;
  }
  bool listed(const Uuid& id) {
    // Asks the file and not the store in memory, so it shows what was really saved. A file that
    // cannot be loaded counts as not listed.
    auto loaded = load_profiles(env_.profiles_json());
    if (!loaded) return false;
    for (const auto& p : *loaded)
      if (p.id == id) return true;
    return false;
  }
  fs::path profiles_root() const { return env_.app_root() / "Profiles"; }
  fs::path wrapper_folder(AppKind kind) const { return env_.wrappers_root() / std::string(kind_folder(kind)); }
  // A folder of the user's that nothing may delete, with a file in it.
  fs::path victim(const std::string& name) const {
    // The text "mine" is what the tests compare at their end, to see that the file was neither
    // deleted nor rewritten.
    const fs::path dir = env_.home() / name;
    write_file(dir / "keep.txt", "mine");
    return dir;
  }

  // The order matters: ctx_ is built from env_'s paths and shell_ from pool_. Members are
  // destroyed in reverse, so the temporary home goes last.
  testing::TestEnv env_;
  std::unique_ptr<AppCtx> ctx_;
  WorkerPool pool_;
  testing::FakeShell shell_;
};

// First come wrapper paths that must be left alone, each tried with a rename and then a delete,
// and then a profile's own wrapper, which both must remove.
TEST_F(HandEditedPaths, RenameAndDeleteRemoveOnlyTheProfilesOwnWrapperFiles) {
  const fs::path folder = wrapper_folder(AppKind::Claude);
  const fs::path documents = victim("Documents");
  write_file(env_.home() / "notes.desktop", "[Desktop Entry]");
  fs::create_directories(folder);
  fs::create_symlink(documents, folder / "linked");                            // a linked folder inside
  fs::create_symlink(env_.home() / "notes.desktop", folder / "link.desktop");  // a link named like a wrapper
  fs::create_directories(folder / "Folder.desktop" / "inner");                 // a folder named like one
  write_file(wrapper_folder(AppKind::Codex) / "Other kind.desktop", "[Desktop Entry]");
  write_file(folder / "Claude - Plain.sh", "#!/bin/sh\n");  // not a shortcut

  struct Case {
    const char* what;
    std::string wrapper;
    fs::path must_stay;
  };
  // must_stay is what would be lost if the path were followed or taken for a wrapper. For a link
  // that is its target, not the link.
  const Case refused[] = {
      {"a personal folder", path_text(documents), documents / "keep.txt"},
      {"a path through a linked folder", path_text(folder / "linked" / "keep.txt"), documents / "keep.txt"},
      {"dot-dot out of the wrapper folder", path_text(folder) + "/../../../../../Documents", documents / "keep.txt"},
      {"a link named like a wrapper", path_text(folder / "link.desktop"), env_.home() / "notes.desktop"},
      {"a folder named like a wrapper", path_text(folder / "Folder.desktop"), folder / "Folder.desktop" / "inner"},
      {"another kind's wrapper folder", path_text(wrapper_folder(AppKind::Codex) / "Other kind.desktop"),
       wrapper_folder(AppKind::Codex) / "Other kind.desktop"},
      {"a script, not a shortcut", path_text(folder / "Claude - Plain.sh"), folder / "Claude - Plain.sh"},
      {"a relative path", "Documents", documents / "keep.txt"},
  };
  // The working directory belongs to the whole process, so it is put back after the loop for the
  // tests that follow.
  const fs::path cwd = fs::current_path();
  fs::current_path(env_.home());  // so that a relative path would reach the victim
  int n = 0;
  for (const auto& c : refused) {
    // The counter keeps names apart: the first case adds "P0" and renames it to "Q1", the second
    // "P1" to "Q2". The data folder is not created, as neither operation here touches it.
    const Profile p = add("P" + std::to_string(n++), path_text(profiles_root() / "claude" / "x"), c.wrapper);
    for (bool rename : {true, false}) {
      // Puts the hand-edited path back, so that the delete meets it whatever the rename stored.
      // back() is this profile, because add() appends and each earlier case has deleted its own.
      if (!rename) lock_recovering(ctx_->profile_store)->profiles.back().wrapper_path = c.wrapper;
      ::testing::internal::CaptureStderr();
      const bool done = rename ? rename_profile(*ctx_, shell_, p.id, "Q" + std::to_string(n)).has_value()
                               : delete_profile(*ctx_, shell_, p.id, false).has_value();
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_TRUE(done) << c.what;  // the profile change itself goes ahead
      EXPECT_TRUE(fs::exists(fs::symlink_status(c.must_stay))) << c.what << (rename ? " (rename)" : " (delete)");
      // One warning for each operation: silence would hide that a launcher was left, and two would
      // mean it was tried twice.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
      // The path is shown as it stands in profiles.json, not resolved, so the user can find it
      // there.
      EXPECT_TRUE(err.starts_with("[velmora] launcher left in place: " + c.wrapper)) << c.what << ": " << err;
    }
  }
  fs::current_path(cwd);
  EXPECT_EQ(read_file(documents / "keep.txt"), "mine");
  // The link inside the wrapper folder must survive too, still pointing at the same place.
  EXPECT_EQ(fs::read_symlink(folder / "linked"), documents);

  // The profile's own wrapper goes, with its script, on rename and on delete.
  for (bool rename : {true, false}) {
    const fs::path shortcut = folder / (rename ? "Claude - Mine.desktop" : "Claude - Gone.desktop");
    fs::path script = shortcut;
    // The script is found by its name alone, being the shortcut's with another extension: "Claude
    // - Mine.desktop" goes with "Claude - Mine.sh".
    script.replace_extension(".sh");
    write_file(shortcut, "[Desktop Entry]");
    write_file(script, "#!/bin/sh\n");
    const Profile p = add(rename ? "Mine" : "Gone", path_text(profiles_root() / "claude" / "y"), path_text(shortcut));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(rename ? rename_profile(*ctx_, shell_, p.id, "Renamed").has_value()
                       : delete_profile(*ctx_, shell_, p.id, false).has_value());
    // Nothing is printed when the wrapper was the profile's own, so the warning above stands for a
    // refusal and not for every removal.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(shortcut));
    EXPECT_FALSE(fs::exists(script));
  }
}

// Deletes with the last argument true, which asks for the data folder to be removed as well. A
// refusal must stop the whole delete, not just the wipe.
TEST_F(HandEditedPaths, WipeDeletesOnlyARealFolderInsideTheProfilesKindFolders) {
  const fs::path documents = victim("Documents");
  const fs::path claude = profiles_root() / "claude";
  fs::create_directories(claude);
  fs::create_symlink(documents, claude / "linked");
  write_file(claude / "a-file", "not a folder");
  // Another kind's data beside the claude folder, which a wipe reaching one level too high would
  // take along.
  write_file(env_.app_root() / "Profiles" / "claude-cli" / "keep" / "x", "another profile");

  struct Case {
    const char* what;
    std::string data_dir;
    fs::path must_stay;
  };
  // The dot-dot case resolves as text: in "claude/x/../../claude-cli" the first ".." cancels "x"
  // and the second leaves "claude", so it names the folder of another kind although it begins
  // inside the right one.
  const Case refused[] = {
      {"the home folder through dot-dot", path_text(env_.home() / "x") + "/..", documents / "keep.txt"},
      {"a personal folder", path_text(documents), documents / "keep.txt"},
      {"a link inside the kind folder", path_text(claude / "linked"), documents / "keep.txt"},
      {"a path through a link", path_text(claude / "linked" / "."), documents / "keep.txt"},
      {"dot-dot out of the kind folder", path_text(claude) + "/x/../../claude-cli", profiles_root() / "claude-cli" / "keep" / "x"},
      {"the kind folder itself", path_text(claude) + "/", profiles_root() / "claude-cli" / "keep" / "x"},
      {"the profiles root", path_text(profiles_root()), profiles_root() / "claude-cli" / "keep" / "x"},
      {"a file", path_text(claude / "a-file"), claude / "a-file"},
  };
  for (const auto& c : refused) {
    const Profile p = add(c.what, c.data_dir);
    const auto result = delete_profile(*ctx_, shell_, p.id, true);
    // ASSERT, since error() is read next and there is none on a result that succeeded.
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_TRUE(result.error().message().starts_with("refusing to delete in '" + c.data_dir + "': ")) << result.error().message();
    EXPECT_TRUE(fs::exists(c.must_stay)) << c.what;
    EXPECT_TRUE(listed(p.id)) << c.what << ": a refused delete changes nothing";
    EXPECT_TRUE(delete_profile(*ctx_, shell_, p.id, false)) << c.what;  // without the wipe it goes
  }
  // Refusing a link means leaving the link itself as well as its target.
  EXPECT_TRUE(fs::is_symlink(claude / "linked"));

  // A profile's own folder is wiped, and one already gone is no error.
  const fs::path own = claude / to_string(new_profile_id().value());
  // The file lies one folder down, so the wipe has to remove a tree and not just an empty folder.
  write_file(own / "Local Storage" / "x", "data");
  const Profile mine = add("Mine", path_text(own));
  ASSERT_TRUE(delete_profile(*ctx_, shell_, mine.id, true));
  EXPECT_FALSE(fs::exists(own));
  const Profile gone = add("Gone", path_text(claude / "never-created"));
  EXPECT_TRUE(delete_profile(*ctx_, shell_, gone.id, true));
  EXPECT_EQ(read_file(documents / "keep.txt"), "mine");
}

// The purge must refuse every case. Size and reset refuse those with a reason, while a personal
// folder may at least be measured.
TEST_F(HandEditedPaths, PurgeSizeAndResetRefuseFoldersThatAreNotTheProfiles) {
  // Caches where a purge would find them: in the home folder and in a personal folder.
  write_file(env_.home() / "Cache" / "keep.txt", "mine");
  const fs::path documents = victim("Documents");
  write_file(documents / "logs" / "keep.txt", "mine");

  struct Case {
    const char* what;
    std::string data_dir;
    const char* reason;  // for size and reset; nullptr: they may use it
  };
  // The reasons follow from where the path leads, not from its spelling: "Documents/.." under the
  // home is the home folder again.
  const Case cases[] = {
      {"home", path_text(env_.home()), "it is the home folder"},
      {"home via dot-dot", path_text(documents) + "/..", "it is the home folder"},
      {"an ancestor of home", path_text(env_.root()), "it holds the home folder"},
      {"relative", "Documents", "it is not an absolute path"},
      {"a personal folder", path_text(documents), nullptr},
  };
  for (const auto& c : cases) {
    const Profile p = add(c.what, c.data_dir);
    const auto purged = purge_profile_cache(*ctx_, p.id);
    ASSERT_FALSE(purged.has_value()) << c.what;
    const auto size = profile_data_size(*ctx_, p.id);
    if (c.reason) {
      const auto reset = reset_profile_login(*ctx_, p.id);
      // The profile was added under the name c.what, so the relative case expects "cannot use the
      // data folder 'Documents' of relative: it is not an absolute path".
      const std::string expected = "cannot use the data folder '" + c.data_dir + "' of " + c.what + ": " + c.reason;
      EXPECT_EQ(purged.error().message(), expected);
      ASSERT_FALSE(size.has_value()) << c.what;
      EXPECT_EQ(size.error().message(), expected);
      ASSERT_FALSE(reset.has_value()) << c.what;
      EXPECT_EQ(reset.error().message(), expected);
    } else {
      // This folder passes the first check and is stopped by the one made before deleting, hence
      // the other message.
      EXPECT_TRUE(purged.error().message().starts_with("refusing to delete in ")) << purged.error().message();
      EXPECT_TRUE(size.has_value()) << c.what;  // measuring a folder elsewhere changes nothing
    }
    // Both files are checked after every case, since a purge of the home or of Documents would
    // find one of them by its folder's name, Cache or logs.
    EXPECT_TRUE(fs::exists(env_.home() / "Cache" / "keep.txt")) << c.what;
    EXPECT_TRUE(fs::exists(documents / "logs" / "keep.txt")) << c.what;
    // Clears the profile away, so that the batch purge further down meets just the two added for
    // it.
    ASSERT_TRUE(delete_profile(*ctx_, shell_, p.id, false));
  }
  // Velmora's own folder lies under the home, so it would have gone too if an operation had taken
  // the home for a data folder.
  EXPECT_TRUE(fs::is_directory(env_.home() / ".config" / "Velmora"));
  // Nor does the purge that follows a stop.
  auto_purge_after_stop(*ctx_, shell_, "Elsewhere", documents);
  // The call's outcome is not looked at, so the surviving file is what shows the refusal.
  EXPECT_TRUE(fs::exists(documents / "logs" / "keep.txt"));

  // The batch purge skips such a profile and purges the others.
  const fs::path own = profiles_root() / "claude" / "own";
  write_file(own / "Cache" / "x", "cache");
  add("Own", path_text(own));
  add("Home", path_text(env_.home()));
  const auto batch_result = purge_all_caches(*ctx_);
  ASSERT_TRUE(batch_result) << batch_result.error().message();
  const BatchPurgeResult& batch = *batch_result;
  EXPECT_EQ(batch.purged, std::vector<std::string>{"Own"});
  // Despite its name the list also takes a profile whose folder was refused: nothing is running
  // for "Home" here.
  EXPECT_EQ(batch.skipped_running, std::vector<std::string>{"Home"});
  // The cache folder itself goes, not just what is in it.
  EXPECT_FALSE(fs::exists(own / "Cache"));
  EXPECT_TRUE(fs::exists(env_.home() / "Cache" / "keep.txt"));
}

// A data folder as wide as the home must not claim another profile's processes, or stopping it
// would end them.
TEST_F(HandEditedPaths, AnUnsafeDataDirMatchesNoProcessAndIsListedButRefused) {
  // A real instance of another profile: its command line holds the home folder's path.
  const fs::path app = env_.install_fake_app("claude");
  const fs::path other = profiles_root() / "claude" / "other";
  const auto pid = env_.start(app, {"--user-data-dir=" + path_text(other)});
  // The process has to be visible first. Without this wait the empty matches below could simply
  // mean that it had not started yet.
  ASSERT_TRUE(testing::wait_until([&] { return running_data_dirs().contains(path_text(other)); }));

  // The first three are leading parts of the running instance's data folder, which a comparison by
  // prefix would match. The last is the home folder spelt differently.
  for (const std::string& dir : {path_text(env_.home()), std::string("/"), path_text(env_.root()), path_text(env_.home()) + "/."}) {
    EXPECT_TRUE(match_profile_processes(platform::list_processes(), dir, AppKind::Claude).empty()) << dir;
  }
  const Profile broad = add("Broad", path_text(env_.home()));
  auto listed_now = list_profiles(*ctx_);
  ASSERT_TRUE(listed_now.has_value());
  // The odd entry stays in the list, so the user can still see it and delete it.
  ASSERT_EQ(listed_now->size(), 1u);
  EXPECT_EQ((*listed_now)[0].name, "Broad");

  // Stop, restart and launch must all give this same message, so the folder is judged before any
  // of them does its own work.
  const std::string expected = "cannot use the data folder '" + path_text(env_.home()) + "' of Broad: it is the home folder";
  const auto stopped = stop_profile(*ctx_, shell_, broad.id);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message(), expected);
  const auto restarted = restart_profile(*ctx_, shell_, broad.id);
  ASSERT_FALSE(restarted.has_value());
  EXPECT_EQ(restarted.error().message(), expected);
  const auto launched = launch_profile(*ctx_, shell_, broad.id);
  ASSERT_FALSE(launched.has_value());
  EXPECT_EQ(launched.error().message(), expected);
  // Neither the stop nor the restart reached the other profile's instance.
  EXPECT_TRUE(platform::process_alive(pid));
  // The launch was refused before a wrapper was written for the profile.
  EXPECT_FALSE(fs::exists(wrapper_folder(AppKind::Claude) / "Claude - Broad.desktop"));

  // The instance still belongs to its own profile.
  EXPECT_EQ(match_profile_processes(platform::list_processes(), path_text(other), AppKind::Claude).size(), 1u);
}

TEST_F(HandEditedPaths, RestoreRefusesTheFoldersResetRefusesAndALinkOrAFolderInUse) {
  const fs::path documents = victim("Documents");
  const fs::path elsewhere = victim("Elsewhere");
  const fs::path linked = profiles_root() / "claude" / "linked";
  fs::create_directories(linked.parent_path());
  // The link has its place inside the right kind folder, so only looking at the entry itself tells
  // that it leads elsewhere.
  fs::create_symlink(elsewhere, linked);
  const fs::path busy = profiles_root() / "claude" / "busy";
  write_file(busy / "Preferences", "current");
  // A relative dataDir names whatever folder the command runs in: here the home folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(env_.home());

  struct Case {
    const char* what;
    std::string data_dir;
    std::string reason;  // "" for a refusal naming a process
  };
  const Case cases[] = {
      {"relative", "Documents", "it is not an absolute path"},
      {"home", path_text(env_.home()), "it is the home folder"},
      {"link", path_text(linked), "it is a link"},
      {"in use", path_text(busy), ""},
  };
  // The shell changes into the folder and then becomes sleep through exec, which keeps the process
  // id. So holder is the very process that uses the folder, and the number the message must name.
  const auto holder = env_.start("/bin/sh", {"-c", "cd \"$0\" && exec sleep 60", path_text(busy)});
  // Waits until the change of folder has happened; before that nothing would be using it.
  ASSERT_TRUE(testing::wait_until([&] { return !platform::processes_using(busy).empty(); }));
  for (const auto& c : cases) {
    const Profile p = add(c.what, c.data_dir);
    const fs::path backup =
        profiles_root().parent_path() / "Profile Backups" / "claude" / backup_base_name(p.id, std::chrono::system_clock::now());
    // Each profile gets a backup in its kind's backup folder, named from its own id, so that the
    // refusal is about the data folder and not about the backup.
    write_file(backup / "Preferences", "old login");
    const auto restored = restore_login_backup(*ctx_, p.id, path_text(backup));
    ASSERT_FALSE(restored.has_value()) << c.what;
    // A folder in use is refused with the process id, known only at run time, so just the start of
    // the message is compared.
    if (c.reason.empty())
      EXPECT_TRUE(restored.error().message().starts_with(std::string(c.what) + " is still running (process " + std::to_string(holder)))
          << restored.error().message();
    else
      EXPECT_EQ(restored.error().message(), "cannot use the data folder '" + c.data_dir + "' of " + c.what + ": " + c.reason);
    // A reset refuses the same folders.
    EXPECT_FALSE(reset_profile_login(*ctx_, p.id).has_value()) << c.what;
    // A refused restore must leave the backup in place and unchanged, as it may be the only copy
    // of that login.
    EXPECT_EQ(read_file(backup / "Preferences"), "old login") << c.what;
    ASSERT_TRUE(delete_profile(*ctx_, shell_, p.id, false));
  }
  fs::current_path(cwd);
  // The holder runs through the whole loop, because the reset of the busy profile has to be
  // refused as well.
  env_.stop(holder);
  EXPECT_EQ(read_file(documents / "keep.txt"), "mine");
  EXPECT_EQ(read_file(elsewhere / "keep.txt"), "mine");
  EXPECT_TRUE(fs::is_symlink(linked));
  // "current" and not "old login": nothing from the backup reached the folder in use.
  EXPECT_EQ(read_file(busy / "Preferences"), "current");
}

}  // namespace
}  // namespace velmora
