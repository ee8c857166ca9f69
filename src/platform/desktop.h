#pragma once
// Hand-offs to the desktop: the file manager and the web browser.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

// Opens a folder in the file manager, shows a file selected in its folder; never runs it.
void reveal_path(const std::string& path);
// Hands an http(s) address to the default browser as one argument; any other scheme is
// refused with a Message error.
[[nodiscard]] Status open_url(const std::string& url);
// Starts Velmora hidden in the tray when the user logs in, or no longer does. Linux: the
// XDG autostart entry "velmora.desktop"; Windows: the per-user Run key.
[[nodiscard]] Status set_start_at_login(bool enabled);

}  // namespace velmora::platform
