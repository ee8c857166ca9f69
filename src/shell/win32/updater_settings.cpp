// The build's update settings for a Windows build without the updater library: the page's
// update operations answer that updates are not available (win32_shell.cpp).
#include "shell/update_service.h"

namespace velmora::shell {

UpdaterSettings updater_settings_from_build() {
  UpdaterSettings out;
  out.endpoint = VELMORA_UPDATE_ENDPOINT;
  out.pubkey = VELMORA_UPDATE_PUBKEY;
  return out;
}

}  // namespace velmora::shell

namespace velmora::updater {

// Only a build configured for tests honours the development switches' environment.
bool build_honours_environment() {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  return true;
#else
  return false;
#endif
}

}  // namespace velmora::updater
