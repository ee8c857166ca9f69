#include "shell/update_service.h"

namespace velmora::shell {

namespace {
updater::UpdaterSettings library_settings(const UpdaterSettings& shell) {
  auto s = updater::UpdaterSettings::from_build();
  s.endpoint = shell.endpoint;
  s.public_key = shell.pubkey;
  return s;
}
}  // namespace

UpdateService::UpdateService(const UpdaterSettings& settings) : updater_(library_settings(settings)) {}

Expected<json, AppError> UpdateService::check() {
  auto found = updater_.check();
  if (!found) return fail(found.error());
  if (!*found) return json(nullptr);
  json page = (*found)->to_page_json();
  // The dialog then points to the package manager instead of offering the download.
  page["viaPackageManager"] = updater_.updates_through_package_manager();
  return page;
}

Expected<void, AppError> UpdateService::download_and_install() {
  auto done = updater_.download_and_install_last();
  if (!done) return fail(done.error());
  return {};
}

UpdaterSettings updater_settings_from_build() {
  auto s = updater::UpdaterSettings::from_build();
  UpdaterSettings out;
  out.endpoint = s.endpoint;
  out.pubkey = s.public_key;
  return out;
}

}  // namespace velmora::shell
