// Restoring and deleting login backups through the operations, on real folders.
#include "app/login_backups.h"

#include <gtest/gtest.h>

#include <map>

#include "app/login_reset.h"
#include "app/process_cache.h"
#include "model/text_path.h"
#include "support/data_dirs.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Everything under `root` without following links: relative path -> type, bytes or link
// target, and permission bits.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  // The iterator does not descend into linked folders by default, so a link counts as one entry
  // and the content behind it stays out of the comparison.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // symlink_status describes the link itself; status would report its target and the link case
    // below would never be reached.
    const fs::file_status st = it->symlink_status();
    // Permissions appear as a decimal number: a file with mode 0600 holding "x" becomes "384 file
    // x".
    std::string what = std::to_string(static_cast<int>(st.permissions())) + " ";
    if (fs::is_symlink(st))
      what += "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(st))
      what += "dir";
    else
      what += "file " + testing::read_file(it->path());
    // Keys are relative to the root, so a data folder and its backup compare equal although they
    // lie in different places. The root's own permissions are not part of the map.
    out[fs::relative(it->path(), root).string()] = what;
  }
  return out;
}

// The error text of a failed result; "succeeded" otherwise.
template <class T>
std::string error_of(const Result<T>& r) {
  // A call that wrongly succeeds yields a readable mismatch instead of an access to an error that
  // is not there.
  return r ? std::string("succeeded") : r.error().message();
}

// The tests build a profile with a login, reset it to obtain a backup, then list, restore or
// delete that backup and compare whole folder trees. Restoring is two moves: current data is set
// aside as a new backup, then the chosen backup takes its place. Hence a restored backup leaves
// the listing and the replaced data appears in it.
class LoginBackups : public ::testing::Test {
 public:
  TempHome tmp;
  // Declared after tmp because it is built from it; it is also destroyed first, while the folders
  // still exist.
  std::unique_ptr<AppCtx> ctx = make_ctx(tmp);

  // Returns a copy taken under the lock, so later path building does not hold the store.
  StorageRoots roots() { return lock_recovering(ctx->profile_store)->roots; }
  fs::path data_dir_for(const std::string& leaf, AppKind kind = AppKind::Claude) {
    return roots().profiles_root / std::string(kind_folder(kind)) / leaf;
  }
  std::vector<std::string> listed(const Uuid& id) {
    std::vector<std::string> out;
    const auto backups = list_login_backups(*ctx, id).value();  // kept: a loop over a temporary's value() dangles
    for (const LoginBackup& b : backups) out.push_back(path_text(b.path));
    return out;
  }
  // A profile with a login and a link to a folder outside its data.
  Profile profile_with_login(const std::string& name) {
    // Builds a tree with the things a careless move or copy would lose: narrow permissions, an
    // empty folder and a link. The files exist before the profile is registered. Several profiles
    // in one test share the same outside file.
    const fs::path dir = data_dir_for(name);
    testing::write_file(dir / "Local Storage" / "leveldb" / "000003.log", "token for " + name);
    testing::write_file(dir / "Preferences", "{\"account\":\"" + name + "\"}");
    fs::permissions(dir / "Preferences", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir / "Cache" / "empty");
    make_file(tmp.root() / "outside" / "shared.bin", 4096);
    fs::create_symlink(tmp.root() / "outside", dir / "linked-folder");
    return add_profile(*ctx, AppKind::Claude, name, dir);
  }
};

TEST_F(LoginBackups, ResetThenRestoreGivesBackTheIdenticalTree) {
  Profile p = profile_with_login("Work");
  const auto before = tree_of(p.data_dir);
  const std::string backup = reset_profile_login(*ctx, p.id).value().backup_path.value();
  // Something must be in the folder after the reset, since empty data would get no backup and the
  // restore would then have nothing to set aside.
  testing::write_file(fs::path(p.data_dir) / "fresh-sign-in", "new");
  const auto after_reset = tree_of(p.data_dir);

  ASSERT_EQ(listed(p.id), std::vector<std::string>{backup});
  LoginRestoreResult r = restore_login_backup(*ctx, p.id, backup).value();
  EXPECT_EQ(r.restored_from, backup);
  ASSERT_TRUE(r.backup_path.has_value());

  EXPECT_EQ(tree_of(p.data_dir), before);
  EXPECT_EQ(tree_of(*r.backup_path), after_reset);  // the data it replaced is a backup now
  // The restored backup is gone from the list because its folder was moved back, not copied; what
  // remains is the data it replaced.
  EXPECT_EQ(listed(p.id), std::vector<std::string>{*r.backup_path});
  EXPECT_EQ(fs::file_size(tmp.root() / "outside" / "shared.bin"), 4096u);

  const auto h = history_of(*ctx);
  // One entry for the reset and one for the restore, newest first.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(history_entry_to_json(h[0]).at("kind"), "loginrestored");
  EXPECT_EQ(h[0].profile_name, "Work");
  EXPECT_EQ(h[0].message, "restored from " + backup + ", previous data backed up to " + *r.backup_path);
  const json j = login_restore_result_to_json(r);
  // Comparing the dumped text also catches extra keys, which looking up single fields would miss.
  EXPECT_EQ(j.dump(), json({{"restoredFrom", backup}, {"backupPath", *r.backup_path}}).dump());
}

TEST_F(LoginBackups, RestoreWithoutCurrentDataBacksNothingUp) {
  Profile p = profile_with_login("Gone");
  const auto before = tree_of(p.data_dir);
  const std::string backup = reset_profile_login(*ctx, p.id).value().backup_path.value();
  // With the parent missing too, the restore has to create it before it can move the backup into
  // place.
  fs::remove_all(fs::path(p.data_dir).parent_path());  // removed by hand, parent included
  LoginRestoreResult r = restore_login_backup(*ctx, p.id, backup).value();
  EXPECT_FALSE(r.backup_path.has_value());
  EXPECT_EQ(tree_of(p.data_dir), before);
  EXPECT_TRUE(listed(p.id).empty());
  // The message ends after the source path, since there was no previous data to mention.
  EXPECT_EQ(history_of(*ctx)[0].message, "restored from " + backup);
}

// A restore that stops after its first move (the program ended, the disk filled) leaves
// the data it set aside as an ordinary backup: the next listing shows both, and either
// can be restored.
TEST_F(LoginBackups, InterruptedRestoreLeavesBothInTheListing) {
  Profile p = profile_with_login("Half");
  const auto login = tree_of(p.data_dir);
  const std::string backup = reset_profile_login(*ctx, p.id).value().backup_path.value();
  testing::write_file(fs::path(p.data_dir) / "second-account", "b");
  const auto second = tree_of(p.data_dir);

  // The restore's first step on its own, exactly as the operation takes it.
  const fs::path aside = move_data_to_backup(p.data_dir, roots().backups_root, p.app_kind, p.id).value().value();
  EXPECT_FALSE(fs::exists(p.data_dir));
  auto now = listed(p.id);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], path_text(aside));  // newest first
  EXPECT_EQ(now[1], backup);

  // Restoring either one works from there; nothing was lost.
  LoginRestoreResult r = restore_login_backup(*ctx, p.id, path_text(aside)).value();
  // The interrupted step left no data folder, so this restore sets nothing aside.
  EXPECT_FALSE(r.backup_path.has_value());
  EXPECT_EQ(tree_of(p.data_dir), second);
  // The backup that was not chosen keeps the first login, ready to be restored later.
  EXPECT_EQ(tree_of(backup), login);
}

// Restore and delete accept a path only if it is one of this profile's own backups. Each refused
// path is tried with both operations, then the trees, the link, the listing and the history are
// compared to show that nothing moved.
TEST_F(LoginBackups, RefusedPathsChangeNothing) {
  Profile p = profile_with_login("Mine");
  Profile other = profile_with_login("Theirs");
  const std::string mine = reset_profile_login(*ctx, p.id).value().backup_path.value();
  const std::string theirs = reset_profile_login(*ctx, other.id).value().backup_path.value();
  testing::write_file(fs::path(p.data_dir) / "current", "c");
  fs::create_symlink(mine, roots().backups_root / "claude" / "alias");
  // A link carrying a backup's name of this profile, pointing at the other profile's backup.
  const std::string impostor = mine + "-7";
  fs::create_symlink(theirs, impostor);
  const auto current = tree_of(p.data_dir);
  const auto theirs_tree = tree_of(theirs);

  // The list covers another profile's backup, links, a folder inside a backup, its parent by way
  // of "..", the backups root, live data folders, a relative path and an empty one. Most of them
  // exist on disk, so a mere existence check would let them through.
  const std::string refused[] = {
      theirs,
      impostor,
      (roots().backups_root / "claude" / "alias").string(),
      mine + "/Local Storage",
      mine + "/..",
      roots().backups_root.string(),
      other.data_dir,
      p.data_dir,
      "relative/" + fs::path(mine).filename().string(),
      "",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(error_of(restore_login_backup(*ctx, p.id, path)), "not a login backup of Mine: " + path);
    EXPECT_EQ(error_of(delete_login_backup(*ctx, p.id, path)), "not a login backup of Mine: " + path);
  }
  EXPECT_EQ(tree_of(p.data_dir), current);
  EXPECT_EQ(tree_of(theirs), theirs_tree);
  // Delete was called with this path as well, so the link surviving shows that it was refused
  // before any removal.
  EXPECT_TRUE(fs::is_symlink(impostor));
  EXPECT_EQ(listed(p.id), std::vector<std::string>{mine});
  EXPECT_EQ(history_of(*ctx).size(), 2u);  // the two resets only

  // The backup path is a good one here; the unknown profile id alone causes the refusal.
  EXPECT_EQ(error_of(restore_login_backup(*ctx, new_profile_id().value(), mine)), "profile not found");
  EXPECT_EQ(error_of(delete_login_backup(*ctx, new_profile_id().value(), mine)), "profile not found");
  EXPECT_EQ(error_of(list_login_backups(*ctx, new_profile_id().value())), "profile not found");
}

TEST_F(LoginBackups, DeleteRemovesExactlyThatBackup) {
  Profile p = profile_with_login("Many");
  Profile other = profile_with_login("Other");
  const std::string theirs = reset_profile_login(*ctx, other.id).value().backup_path.value();
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    // An empty folder gets no backup: each round signs in again first.
    if (i > 0) testing::write_file(fs::path(p.data_dir) / "login", "x");
    made.push_back(reset_profile_login(*ctx, p.id).value().backup_path.value());
  }
  // The listing is newest first, so the last entry is made[0], the one deleted next. Its size has
  // to be read before it is gone.
  const std::uint64_t size = list_login_backups(*ctx, p.id).value().back().size;

  // A trailing slash still names the same backup, and the result is the number of bytes that the
  // listing gave for it.
  EXPECT_EQ(delete_login_backup(*ctx, p.id, made[0] + "/").value(), size);
  EXPECT_FALSE(fs::exists(made[0]));
  EXPECT_EQ(fs::file_size(tmp.root() / "outside" / "shared.bin"), 4096u);  // behind a link inside
  // Three backups were made and one deleted.
  EXPECT_EQ(listed(p.id).size(), 2u);
  EXPECT_EQ(listed(other.id), std::vector<std::string>{theirs});
  EXPECT_TRUE(fs::is_directory(p.data_dir));
  const json j = backup_deleted_to_json(size);
  EXPECT_EQ(j.at("bytesFreed"), size);
}

TEST_F(LoginBackups, FailedSecondMovePutsTheCurrentDataBack) {
  Profile p = profile_with_login("Stuck");
  const std::string backup = reset_profile_login(*ctx, p.id).value().backup_path.value();
  testing::write_file(fs::path(p.data_dir) / "current", "c");
  const auto current = tree_of(p.data_dir);
  // An immutable folder cannot be renamed. The current data can still be set aside, but moving the
  // backup into place fails, which is the point where the restore has to undo its first move.
  if (!set_immutable(backup, true)) GTEST_SKIP() << "chattr not available here";
  auto r = restore_login_backup(*ctx, p.id, backup);
  // Lifted before the assertions, because an early exit would leave a folder that the cleanup
  // could not remove.
  set_immutable(backup, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message().starts_with("io error: ")) << r.error().message();
  EXPECT_EQ(tree_of(p.data_dir), current);
  // The set-aside copy is not listed any more, since it was moved back to be the current data.
  EXPECT_EQ(listed(p.id), std::vector<std::string>{backup});
  // This one entry is the reset; the failed restore adds none.
  EXPECT_EQ(history_of(*ctx).size(), 1u);
}

TEST_F(LoginBackups, RestoreStopsTheRunningProfileFirst) {
  // Supplies the fake application and its process handling; the profile and its backups still live
  // under the fixture's own folders.
  testing::TestEnv env;
  const fs::path app = env.install_fake_app("claude");
  Profile p = profile_with_login("Busy");
  const auto login = tree_of(p.data_dir);
  const std::string backup = reset_profile_login(*ctx, p.id).value().backup_path.value();
  const std::uint32_t pid = env.start(app, {"--user-data-dir=" + p.data_dir});
  // Waits until the process is visible by its data folder option. A restore called earlier might
  // not find it, and the test would then prove nothing about stopping.
  ASSERT_TRUE(testing::wait_until([&] { return running_data_dirs().contains(p.data_dir); }));

  auto r = restore_login_backup(*ctx, p.id, backup);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_FALSE(platform::process_alive(pid));
  // An instance still alive could write into the folder while it is swapped, so the exact match
  // depends on the stop coming first.
  EXPECT_EQ(tree_of(p.data_dir), login);
}

TEST_F(LoginBackups, TotalSizeCountsEveryBackupButNoLinkTargets) {
  EXPECT_EQ(login_backups_total_size(*ctx).value(), 0u);
  // A missing backups folder counts as zero bytes, not as an error.
  fs::remove_all(roots().backups_root);
  EXPECT_EQ(login_backups_total_size(*ctx).value(), 0u);
  Profile a = profile_with_login("A");
  Profile b = profile_with_login("B");
  (void)reset_profile_login(*ctx, a.id).value();
  (void)reset_profile_login(*ctx, b.id).value();
  // Each profile was reset once, so index 0 is its one backup and the two sizes make up the whole
  // total.
  const std::uint64_t sum = list_login_backups(*ctx, a.id).value()[0].size + list_login_backups(*ctx, b.id).value()[0].size;
  // Keeps the comparison below from passing merely because both sides are zero.
  EXPECT_GT(sum, 0u);
  EXPECT_EQ(login_backups_total_size(*ctx).value(), sum);
  EXPECT_EQ(backups_total_to_json(sum).at("total"), sum);
}

}  // namespace
}  // namespace velmora
