#pragma once
// A throw-away user folder. While it lives, HOME points at a fresh home under a private
// temporary root and the XDG folder variables are cleared, so configuration and data fall
// back to that home as on a clean account; at the end the variables get their old values
// back and the folder goes. Tests that only need a private folder use root().
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "model/storage.h"
#include "model/uuid.h"
#include "platform/env.h"

namespace velmora::testing {

namespace fs = std::filesystem;

// Sets an environment variable for the scope's lifetime and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)), old_(platform::env_var(name_)) {
    platform::set_env_var(name_, value);
  }
  ~ScopedEnv() { platform::set_env_var(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class TempHome {
 public:
  TempHome() = default;
  ~TempHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  [[nodiscard]] const fs::path& root() const { return root_; }
  [[nodiscard]] fs::path home() const { return root_ / "home"; }
  [[nodiscard]] fs::path roaming() const { return home() / ".config"; }
  [[nodiscard]] fs::path data_home() const { return home() / ".local" / "share"; }
  [[nodiscard]] fs::path wrappers_root() const { return data_home() / "applications" / "velmora"; }
  [[nodiscard]] fs::path app_root() const { return roaming() / "Velmora"; }
  [[nodiscard]] fs::path profiles_json() const { return app_root() / "profiles.json"; }

  // The store the start-up would build for this home (nothing created on disk).
  [[nodiscard]] ProfileStore store() const { return resolve_storage_roots(home(), roaming(), wrappers_root()); }

 private:
  // A folder nobody else has: created exclusively, so two tests never share one.
  static fs::path fresh_root() {
    for (;;) {
      fs::path p = fs::temp_directory_path() / ("velmora-test-" + to_string(new_profile_id().value()));
      if (fs::create_directory(p)) {
        fs::create_directory(p / "home");
        return p;
      }
    }
  }

  fs::path root_ = fresh_root();
  ScopedEnv home_var_{"HOME", home().string()};
  ScopedEnv config_var_{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv data_var_{"XDG_DATA_HOME", std::nullopt};
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` to `p`, creating the folders above it.
inline void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace velmora::testing
