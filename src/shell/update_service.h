#pragma once
// The page's update operations on top of the updater library: check, then download and
// install the release found by the last check. Called on worker threads.
#include "base/app_error.h"
#include "base/json.h"
#include "shell/shell_config.h"
#include "shell/updater/updater.h"

namespace velmora::shell {

class UpdateService {
 public:
  explicit UpdateService(const UpdaterSettings& settings);

  // null when no newer release exists, else {version, currentVersion, body, date}.
  [[nodiscard]] Result<json> check();
  // Installs the release of the last successful check; refuses while another download runs
  // and when no release is known. The installed program is untouched on any failure.
  [[nodiscard]] Status download_and_install();

 private:
  updater::Updater updater_;
};

// The endpoint and key built into the program, unless VELMORA_UPDATE_ENDPOINT /
// VELMORA_UPDATE_PUBKEY are set (tests point them at a loopback server and their own key).
[[nodiscard]] UpdaterSettings updater_settings_from_build();

}  // namespace velmora::shell
