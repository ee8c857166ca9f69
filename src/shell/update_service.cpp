#include "shell/update_service.h"

#include "platform/platform.h"

namespace velmora::shell {

struct UpdateService::Impl {
  std::optional<json> last_release;
};

UpdateService::UpdateService(UpdaterSettings settings) : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}
UpdateService::~UpdateService() = default;

std::expected<json, std::string> UpdateService::check() {
  return std::unexpected<std::string>("the updater is not part of this build");
}

std::expected<void, std::string> UpdateService::download_and_install() {
  {
    std::lock_guard lock(mu_);
    if (downloading_) return std::unexpected<std::string>("an update is already being downloaded");
    if (!impl_->last_release) return std::unexpected<std::string>("no update is known; check for updates first");
    downloading_ = true;
  }
  std::lock_guard lock(mu_);
  downloading_ = false;
  return std::unexpected<std::string>("the updater is not part of this build");
}

UpdaterSettings updater_settings_from_build() {
  UpdaterSettings s;
  s.endpoint = platform::env_var("VELMORA_UPDATE_ENDPOINT").value_or(VELMORA_SHELL_UPDATE_ENDPOINT);
  s.pubkey = platform::env_var("VELMORA_UPDATE_PUBKEY").value_or(VELMORA_SHELL_UPDATE_PUBKEY);
  return s;
}

}  // namespace velmora::shell
