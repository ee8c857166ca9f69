#include "shell/update_service.h"

namespace velmora::shell {

UpdateService::UpdateService(const UpdaterSettings& settings) : updater_(settings) {}

Result<json> UpdateService::check() {
  auto found = updater_.check();
  if (!found) return fail(found.error());
  if (!*found) return json(nullptr);
  json page = (*found)->to_page_json();
  // The dialog then points to the package manager instead of offering the download.
  page["viaPackageManager"] = updater_.updates_through_package_manager();
  return page;
}

Status UpdateService::download_and_install() {
  auto done = updater_.download_and_install_last();
  if (!done) return fail(done.error());
  return {};
}

UpdaterSettings updater_settings_from_build() { return UpdaterSettings::from_build(); }

}  // namespace velmora::shell
