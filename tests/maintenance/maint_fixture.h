#pragma once
// Small fixtures shared by the maintenance and login-reset tests: a private temporary
// folder, a context whose roots live inside it, sized files and a recording shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/app_ctx.h"
#include "app/shell_port.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "model/history.h"
#include "app/app_ctx.h"
#include "model/storage.h"
#include "store/persistence.h"

namespace velmora::maint_test {

namespace fs = std::filesystem;

inline constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("velmora-maint-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file of `size` bytes; large ones are sparse so the tests stay cheap.
inline void make_file(const fs::path& p, std::uint64_t size) {
  fs::create_directories(p.parent_path());
  { std::ofstream(p, std::ios::binary) << ""; }
  fs::resize_file(p, size);
}

class RecordingShell : public ShellPort {
 public:
  void emit_event(const std::string& name, const json& payload) override {
    std::lock_guard lock(mu_);
    events_.emplace_back(name, payload);
  }
  void refresh_tray_menu() override {}
  void apply_global_shortcuts(bool) override {}
  void show_main_window() override {}
  void spawn_background(std::function<void()> work) override { work(); }
  [[nodiscard]] std::vector<std::pair<std::string, json>> events() {
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, json>> events_;
};

// A context whose home, roaming folder and roots all lie inside `root`.
inline std::unique_ptr<AppCtx> make_ctx(const fs::path& root) {
  const fs::path home = root / "home";
  ProfileStore store = resolve_storage_roots(home, home / ".config", home / ".local/share/applications/velmora");
  for (const fs::path& p : {store.roots.app_support_root, store.roots.profiles_root, store.roots.backups_root}) {
    fs::create_directories(p);
  }
  return std::make_unique<AppCtx>(store.roots.app_support_root / "preferences.json", Preferences{}, std::move(store));
}

// Adds a profile of `kind` whose data directory is `data_dir` (not created here).
inline Profile add_profile(AppCtx& ctx, const std::string& name, const fs::path& data_dir, AppKind kind = AppKind::Claude) {
  Profile p;
  p.id = new_profile_id();
  p.app_kind = kind;
  p.name = name;
  p.color = ProfileColor::Blue;
  p.data_dir = data_dir.string();
  p.created_at = now_utc();
  auto store = lock_recovering(ctx.profile_store);
  store->profiles.push_back(p);
  EXPECT_TRUE(save_profiles(*store).has_value());
  return p;
}

inline std::vector<HistoryEntry> history_of(AppCtx& ctx) {
  auto log = lock_recovering(ctx.history);
  return log->newest_first();
}

// Runs an external tool; true when it exited with 0.
inline bool run_tool(const std::string& program, const std::vector<std::string>& args) {
  auto found = platform::find_on_path(program);
  if (!found) return false;
  auto r = platform::run_capture(*found, args);
  return r.started && r.exit_code == 0;
}

// Sets or clears the immutable flag (refused even to root); false when unsupported here.
inline bool set_immutable(const fs::path& p, bool on) { return run_tool("chattr", {on ? "+i" : "-i", p.string()}); }

}  // namespace velmora::maint_test
