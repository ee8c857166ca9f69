// Resetting a profile's login on a store in a temporary home: the data moved aside into
// the backups, the list and history, and what happens when the move cannot be made.
#include "app/login_reset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "app/login_backups.h"
#include "app/process_cache.h"
#include "platform/processes.h"
#include "store/profiles_file.h"
#include "support/data_dirs.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

class LoginReset : public ::testing::Test {
 public:
  TempHome tmp;
  std::unique_ptr<AppCtx> ctx = make_ctx(tmp);

  StorageRoots roots() { return lock_recovering(ctx->profile_store)->roots; }
  fs::path data_dir_for(AppKind kind, const std::string& leaf) { return roots().profiles_root / std::string(kind_folder(kind)) / leaf; }
  json stored_profile(const Uuid& id) {
    std::ifstream in(roots().profiles_config);
    std::stringstream text;
    text << in.rdbuf();
    for (const json& p : json::parse(text.str())) {
      if (p.at("id") == to_string(id)) return p;
    }
    return nullptr;
  }
  void mark_launched(const Uuid& id) {
    auto store = lock_recovering(ctx->profile_store);
    store->profiles[*find_profile(*store, id)].last_launched_at = now_utc();
    ASSERT_TRUE(save_profiles(*store).has_value());
  }
};

TEST_F(LoginReset, MovesTheDataAsideAndLeavesAnEmptyDirectory) {
  const fs::path dir = data_dir_for(AppKind::Claude, "p");
  make_file(dir / "Local Storage/leveldb/token", 42);
  Profile p = add_profile(*ctx, AppKind::Claude, "Work", dir);
  mark_launched(p.id);

  LoginResetResult r = reset_profile_login(*ctx, p.id).value();
  ASSERT_TRUE(r.backup_path.has_value());
  const fs::path backup(*r.backup_path);
  EXPECT_EQ(backup.parent_path(), roots().backups_root / "claude");
  EXPECT_TRUE(backup.filename().string().starts_with(to_string(p.id) + "-")) << backup;
  EXPECT_EQ(fs::file_size(backup / "Local Storage/leveldb/token"), 42u);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(fs::is_empty(dir));

  // lastLaunchedAt is null in the result and in the file; the rest is kept.
  json result = login_reset_result_to_json(r);
  EXPECT_EQ(result.begin().key(), "profile");
  EXPECT_TRUE(result.at("profile").at("lastLaunchedAt").is_null());
  EXPECT_EQ(result.at("profile").at("dataDir"), dir.string());
  EXPECT_EQ(result.at("profile").size(), 8u);  // no isRunning
  EXPECT_EQ(result.at("backupPath"), *r.backup_path);
  EXPECT_TRUE(stored_profile(p.id).at("lastLaunchedAt").is_null());
  EXPECT_EQ(stored_profile(p.id).at("name"), "Work");

  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(history_entry_to_json(h[0]).at("kind"), "loginreset");
  EXPECT_EQ(h[0].profile_name, "Work");
  EXPECT_EQ(h[0].message, "backed up to " + *r.backup_path);
}

// An empty data folder holds no login: neither a reset nor a restore sets it aside, however
// often they run, so no "0 B" backups pile up.
TEST_F(LoginReset, EmptyDirectoryIsNeverBackedUp) {
  const fs::path dir = data_dir_for(AppKind::Claude, "fresh");
  fs::create_directories(dir);
  Profile p = add_profile(*ctx, AppKind::Claude, "Fresh", dir);
  for (int round = 0; round < 2; ++round) {
    LoginResetResult r = reset_profile_login(*ctx, p.id).value();
    EXPECT_FALSE(r.backup_path.has_value()) << round;
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(history_of(*ctx).front().message, "cleared (no prior data)");
  }
  EXPECT_TRUE(list_login_backups(*ctx, p.id).value().empty());

  // A login set aside, then restored over the empty folder the reset left: only the chosen
  // backup moves, and nothing new is listed.
  make_file(dir / "token", 7);
  const std::string saved = reset_profile_login(*ctx, p.id).value().backup_path.value();
  LoginRestoreResult restored = restore_login_backup(*ctx, p.id, saved).value();
  EXPECT_FALSE(restored.backup_path.has_value());
  EXPECT_EQ(fs::file_size(dir / "token"), 7u);
  EXPECT_TRUE(list_login_backups(*ctx, p.id).value().empty());
}

TEST_F(LoginReset, DeletedDirectoryIsClearedWithoutBackup) {
  const fs::path dir = data_dir_for(AppKind::ClaudeCli, "removed-by-hand");
  Profile p = add_profile(*ctx, AppKind::ClaudeCli, "Gone", dir);
  LoginResetResult r = reset_profile_login(*ctx, p.id).value();
  EXPECT_FALSE(r.backup_path.has_value());
  EXPECT_TRUE(login_reset_result_to_json(r).at("backupPath").is_null());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(fs::exists(roots().backups_root / "claude-cli"));
  EXPECT_EQ(history_of(*ctx)[0].message, "cleared (no prior data)");
}

TEST_F(LoginReset, ResetsWithinOneSecondGetSuffixesAndCodexCliLocation) {
  const fs::path dir = data_dir_for(AppKind::CodexCli, "c");
  fs::create_directories(dir);
  Profile p = add_profile(*ctx, AppKind::CodexCli, "Codex work", dir);
  // Start just after a second begins so the three resets share it.
  auto now = std::chrono::system_clock::now();
  std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + std::chrono::milliseconds(20));

  std::vector<std::string> backups;
  for (int i = 0; i < 3; ++i) {
    make_file(dir / ("round" + std::to_string(i)), 1);
    backups.push_back(reset_profile_login(*ctx, p.id).value().backup_path.value());
  }
  const fs::path first(backups[0]);
  EXPECT_EQ(first.parent_path(), roots().backups_root / "codex-cli");
  EXPECT_EQ(backups[1], backups[0] + "-2");
  EXPECT_EQ(backups[2], backups[0] + "-3");
  EXPECT_TRUE(fs::exists(fs::path(backups[2]) / "round2"));
  EXPECT_TRUE(fs::exists(fs::path(backups[1]) / "round1"));
}

TEST_F(LoginReset, UnknownIdChangesNothing) {
  auto r = reset_profile_login(*ctx, new_profile_id().value());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "profile not found");
  EXPECT_TRUE(history_of(*ctx).empty());
}

// A data directory that cannot be moved leaves profile, data and history untouched.
TEST_F(LoginReset, DirectoryThatCannotBeMovedChangesNothing) {
  struct Case {
    const char* what;
    // Prepares the situation; returns the data directory, or empty to skip the case.
    std::function<fs::path(LoginReset&)> prepare;
    std::function<void(LoginReset&)> undo;
  };
  const Case cases[] = {
      {"backup folder refuses new entries (immutable)",
       [](LoginReset& t) {
         const fs::path kind_dir = t.roots().backups_root / "claude";
         fs::create_directories(kind_dir);
         return set_immutable(kind_dir, true) ? t.data_dir_for(AppKind::Claude, "imm") : fs::path();
       },
       [](LoginReset& t) { set_immutable(t.roots().backups_root / "claude", false); }},
      {"data directory holds the backups root (moved into itself)", [](LoginReset& t) { return t.roots().app_support_root; },
       [](LoginReset&) {}},
      {"data directory on another file system",
       [](LoginReset& t) {
         const fs::path probe = fs::path("/dev/shm") / ("velmora-maint-" + std::to_string(std::random_device{}()));
         std::error_code ec;
         if (!fs::create_directory(probe, ec)) return fs::path();
         // Used only where a rename from there to the backups is refused (EXDEV).
         fs::rename(probe, t.roots().backups_root / "probe", ec);
         if (!ec) {
           fs::remove(t.roots().backups_root / "probe", ec);
           return fs::path();
         }
         return probe;
       },
       [](LoginReset&) {}},
  };
  int ran = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = c.prepare(*this);
    if (dir.empty()) {
      std::cout << "[ note ] situation not available here: " << c.what << "\n";
      continue;
    }
    make_file(dir / "Login Data", 77);
    Profile p = add_profile(*ctx, AppKind::Claude, std::string("P ") + c.what, dir);
    mark_launched(p.id);
    const json before = stored_profile(p.id);
    const std::size_t history_before = history_of(*ctx).size();

    auto r = reset_profile_login(*ctx, p.id);
    c.undo(*this);
    if (r.has_value()) {
      ADD_FAILURE() << "reset reported success, backup " << r->backup_path.value_or("none");
      if (dir.string().starts_with("/dev/shm")) fs::remove_all(dir);
      continue;
    }
    EXPECT_TRUE(r.error().message().starts_with("io error: ")) << r.error().message();
    EXPECT_EQ(fs::file_size(dir / "Login Data"), 77u);
    EXPECT_EQ(stored_profile(p.id), before);
    EXPECT_FALSE(lock_recovering(ctx->profile_store)->profiles.back().last_launched_at == std::nullopt);
    EXPECT_EQ(history_of(*ctx).size(), history_before);
    if (dir.string().starts_with("/dev/shm")) fs::remove_all(dir);
    ++ran;
  }
  EXPECT_GE(ran, 1);  // moving into itself is possible everywhere
}

// Against a real instance: the reset ends it (politely, or by force when it ignores the
// request) before moving its data, then the folder is fresh.
TEST_F(LoginReset, StopsTheRunningInstanceBeforeMovingItsData) {
  TestEnv env;
  const fs::path app = env.install_fake_app("claude");
  const struct {
    const char* what;
    std::vector<std::string> extra;
  } cases[] = {{"closes when asked", {"--children", "2"}}, {"ignores the polite request", {"--ignore-term"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = data_dir_for(AppKind::Claude, c.what);
    make_file(dir / "Cookies", 9);
    Profile p = add_profile(*ctx, AppKind::Claude, c.what, dir);
    std::vector<std::string> args{"--user-data-dir=" + dir.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const std::uint32_t pid = env.start(app, args);
    ASSERT_TRUE(wait_until([&] { return running_data_dirs().contains(dir.string()); }));

    LoginResetResult r = reset_profile_login(*ctx, p.id).value();
    EXPECT_TRUE(wait_until([&] { return !platform::process_alive(pid); }, std::chrono::milliseconds(1000)));
    ASSERT_TRUE(r.backup_path.has_value());
    EXPECT_EQ(fs::file_size(fs::path(*r.backup_path) / "Cookies"), 9u);
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

}  // namespace
}  // namespace velmora
