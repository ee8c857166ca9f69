#pragma once
// A throw-away user folder for store tests: home, roaming (XDG config) and data folders
// under one fresh temporary directory, removed again at the end of the test.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/storage.h"

namespace velmora::testing {

class TempHome {
 public:
  TempHome() : root_(std::filesystem::temp_directory_path() / ("velmora-store-" + to_string(new_profile_id()))) {
    std::filesystem::create_directories(home());
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path home() const { return root_ / "home"; }
  [[nodiscard]] std::filesystem::path roaming() const { return home() / ".config"; }
  [[nodiscard]] std::filesystem::path data_home() const { return home() / ".local" / "share"; }
  [[nodiscard]] std::filesystem::path wrappers_root() const { return data_home() / "applications" / "velmora"; }
  [[nodiscard]] std::filesystem::path app_root() const { return roaming() / "Velmora"; }

  // The store the start-up would build for this home.
  [[nodiscard]] ProfileStore store() const { return resolve_storage_roots(home(), roaming(), wrappers_root()); }

 private:
  std::filesystem::path root_;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace velmora::testing
