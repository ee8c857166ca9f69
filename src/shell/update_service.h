#pragma once
// The page's update operations on top of the updater library: check, then download and
// install the release found by the last check. Called on worker threads.
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/json.h"
#include "shell/shell_config.h"

namespace velmora::shell {

class UpdateService {
 public:
  explicit UpdateService(UpdaterSettings settings);
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // null when no newer release exists, else {version, currentVersion, body, date}.
  [[nodiscard]] std::expected<json, std::string> check();
  // Installs the release of the last successful check; refuses while another download runs
  // and when no release is known.
  [[nodiscard]] std::expected<void, std::string> download_and_install();

 private:
  struct Impl;
  UpdaterSettings settings_;
  std::unique_ptr<Impl> impl_;
  std::mutex mu_;
  bool downloading_ = false;
};

// The endpoint and key built into the program, unless VELMORA_UPDATE_ENDPOINT /
// VELMORA_UPDATE_PUBKEY are set (tests point them at a loopback server and their own key).
[[nodiscard]] UpdaterSettings updater_settings_from_build();

}  // namespace velmora::shell
