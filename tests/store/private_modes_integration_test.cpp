// Velmora's folders and files hold sign-in data: new ones are private to their owner, an
// import keeps each folder's mode, and an existing installation's folders and lists that
// other users could read are closed when the store opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "app/app_ctx.h"
#include "app/login_reset.h"
#include "app/profile_ops.h"
#include "store/preferences_file.h"
#include "store/store_setup.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The usual umask, under which default folders come out 0755 and files 0644.
class PrivateModes : public ::testing::Test {
 protected:
  void SetUp() override { old_mask_ = ::umask(022); }
  void TearDown() override { ::umask(old_mask_); }

  std::unique_ptr<AppCtx> start() {
    auto ctx = std::make_unique<AppCtx>(t.app_root() / "preferences.json", Preferences{}, t.store());
    EXPECT_TRUE(initialize_store(*lock_recovering(ctx->profile_store)));
    return ctx;
  }

  TempHome t;
  mode_t old_mask_ = 0;
};

TEST_F(PrivateModes, NewFoldersAreOwnerOnlyAndFilesAreWrittenOwnerOnly) {
  // An official data folder with a private and a shared sub-folder.
  const fs::path official = t.home() / ".claude";
  write_file(official / "private" / "token.json", "{}");
  write_file(official / "shared" / "notes.txt", "x");
  write_file(official / "settings.json", "{}");
  fs::permissions(official, fs::perms(0700));
  fs::permissions(official / "private", fs::perms(0700));
  fs::permissions(official / "shared", fs::perms(0755));
  fs::permissions(official / "settings.json", fs::perms(0600));

  auto ctx = start();
  auto made = create_profile(*ctx, {AppKind::ClaudeCli, "Work", ProfileColor::Blue, true});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  ASSERT_TRUE(save_preferences(ctx->preferences_path, Preferences{}));
  const fs::path data = made->data_dir;

  for (const fs::path& dir :
       {t.app_root(), t.app_root() / "Profiles", t.app_root() / "Profile Backups", t.app_root() / "Profiles" / "claude-cli", data}) {
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
  }
  EXPECT_EQ(mode_of(t.app_root() / "profiles.json"), 0600u);
  EXPECT_EQ(mode_of(t.app_root() / "preferences.json"), 0600u);
  // The import keeps each folder's mode, and each file's.
  const fs::path home = data / "claude-home";
  EXPECT_EQ(mode_of(home), 0700u);
  EXPECT_EQ(mode_of(home / "private"), 0700u);
  EXPECT_EQ(mode_of(home / "shared"), 0755u);
  EXPECT_EQ(mode_of(home / "settings.json"), 0600u);
  EXPECT_EQ(mode_of(home / "shared" / "notes.txt"), 0644u);

  // A login reset's backup folders are new folders too, and so is the fresh data folder.
  auto reset = reset_profile_login(*ctx, made->id);
  ASSERT_TRUE(reset.has_value()) << reset.error().message();
  ASSERT_TRUE(reset->backup_path);
  EXPECT_EQ(mode_of(t.app_root() / "Profile Backups" / "claude-cli"), 0700u);
  EXPECT_EQ(mode_of(*reset->backup_path), 0700u);  // the moved data folder keeps its mode
  EXPECT_EQ(mode_of(data), 0700u);
}

TEST_F(PrivateModes, AnExistingInstallationWithOldModesIsClosedToOtherUsers) {
  // A tree as an earlier version left it: folders 0755, lists and credentials 0644.
  const fs::path profiles = t.app_root() / "Profiles";
  const fs::path data = profiles / "claude-cli" / "work";
  const fs::path outside = t.root() / "shared" / "work";  // a data folder the user put elsewhere
  const fs::path linked_target = t.root() / "linked target";
  const fs::path public_html = t.root() / "public_html";  // reached by ".." from the kind folder
  fs::create_directories(public_html);
  write_file(data / "claude-home" / ".credentials.json", "{\"token\":\"x\"}");
  write_file(outside / "settings.json", "{}");
  write_file(linked_target / "keep.txt", "x");
  fs::create_directories(t.app_root() / "Profile Backups");
  fs::create_symlink(linked_target, profiles / "claude-cli" / "linked");
  const std::string list =
      R"([)"
      R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","appKind":"claude-cli","name":"Work","color":"blue","dataDir":")" +
      data.string() +
      R"(","createdAt":"2025-01-01T00:00:00Z"},)"
      R"({"id":"1f8fad5b-d9cb-469f-a165-70867728950e","appKind":"claude-cli","name":"Out","color":"blue","dataDir":")" +
      outside.string() +
      R"(","createdAt":"2025-01-01T00:00:00Z"},)"
      R"({"id":"2f8fad5b-d9cb-469f-a165-70867728950e","appKind":"claude-cli","name":"Link","color":"blue","dataDir":")" +
      (profiles / "claude-cli" / "linked").string() +
      R"(","createdAt":"2025-01-01T00:00:00Z"},)"
      R"({"id":"3f8fad5b-d9cb-469f-a165-70867728950e","appKind":"claude-cli","name":"Home","color":"blue","dataDir":")" +
      t.home().string() +
      R"(","createdAt":"2025-01-01T00:00:00Z"},)"
      R"({"id":"4f8fad5b-d9cb-469f-a165-70867728950e","appKind":"claude-cli","name":"Up","color":"blue","dataDir":")" +
      (profiles / "claude-cli" / ".." / ".." / ".." / ".." / ".." / "public_html").string() + R"(","createdAt":"2025-01-01T00:00:00Z"}])";
  write_file(t.app_root() / "profiles.json", list);
  write_file(t.app_root() / "preferences.json", "{}");
  for (const fs::path& dir : {t.app_root(), profiles, profiles / "claude-cli", data, data / "claude-home", outside,
                              t.app_root() / "Profile Backups", linked_target, t.home(), public_html})
    fs::permissions(dir, fs::perms(0755));
  for (const fs::path& file :
       {t.app_root() / "profiles.json", t.app_root() / "preferences.json", data / "claude-home" / ".credentials.json"})
    fs::permissions(file, fs::perms(0644));

  auto ctx = start();
  ASSERT_EQ(lock_recovering(ctx->profile_store)->profiles.size(), 5u);

  struct Case {
    fs::path path;
    unsigned mode;
  };
  const Case cases[] = {
      {t.app_root(), 0700},
      {profiles, 0700},
      {t.app_root() / "Profile Backups", 0700},
      {data, 0700},
      {t.app_root() / "profiles.json", 0600},
      {t.app_root() / "preferences.json", 0600},
      // Behind the closed folders, or not Velmora's to change.
      {profiles / "claude-cli", 0755},
      {data / "claude-home", 0755},
      {data / "claude-home" / ".credentials.json", 0644},
      {linked_target, 0755},
      // A data folder outside the kind folders is the user's: its modes stay.
      {outside, 0755},
      {public_html, 0755},
      {t.home(), 0755},
  };
  for (const auto& c : cases) EXPECT_EQ(mode_of(c.path), c.mode) << c.path;
  EXPECT_EQ(read_file(t.app_root() / "profiles.json"), list);
}

}  // namespace
}  // namespace velmora
