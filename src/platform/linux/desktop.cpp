// Revealing paths and opening web addresses. Placeholders until the launch work lands:
// they start nothing, which the commands treat like any failure to start (ignored).
#include "platform/platform.h"

namespace velmora::platform {

void reveal_path(const std::string& path) { (void)path; }

Status open_url(const std::string& url) {
  (void)url;
  return {};
}

}  // namespace velmora::platform
