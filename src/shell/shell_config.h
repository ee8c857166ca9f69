#pragma once
// The configuration the program carries for its desktop shell: identity, main window, the
// page's origin and content-security policy, and the updater settings. Pure; no GTK here.
#include <optional>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "base/app_error.h"
#include "shell/updater/updater.h"

namespace velmora::shell {

inline constexpr std::string_view kProductName = "Velmora";

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Velmora";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 820;
inline constexpr int kWindowMinWidth = 1080;
inline constexpr int kWindowMinHeight = 720;

// The page is served over our own scheme so that it is a secure, self-contained origin.
inline constexpr std::string_view kAppScheme = "velmora";
inline constexpr std::string_view kAppOrigin = "velmora://app";
inline constexpr std::string_view kStartUri = "velmora://app/index.html";
// WebView2 hands only http(s) requests to the program's resource handler, so on Windows the
// page's origin is a name under ".localhost", which never leaves the machine (RFC 6761) and,
// over https, is a secure context as velmora://app is.
inline constexpr std::string_view kWebViewOrigin = "https://velmora.localhost";
inline constexpr std::string_view kWebViewStartUri = "https://velmora.localhost/index.html";

// The updater's settings are the updater library's own (endpoint, key, version, target).
using UpdaterSettings = updater::UpdaterSettings;

struct ShellConfig {
  std::string version;
  std::string start_uri;
  std::string content_security_policy;
  UpdaterSettings updater;
  bool start_hidden = false;  // --hidden: start in the tray without showing the window
};

// The program's command line: `velmora [--hidden]`, `velmora --help`, `velmora --version`.
struct ProgramOptions {
  enum class Action : std::uint8_t { Run, Help, Version, Refuse };
  Action action = Action::Run;
  bool hidden = false;
  std::string error;  // with Refuse: what was wrong
};
[[nodiscard]] ProgramOptions parse_program_options(const std::vector<std::string_view>& args);

// The development switches, from the values of VELMORA_AUTOMATION and VELMORA_DEVTOOLS ("1"
// turns one on). Automation accepts WebDriver sessions and keeps WebKit's unauthenticated
// inspector server open, so only a build configured for tests honours it; the inspector
// switch is the user's own request in any build.
struct DevSwitches {
  bool automation = false;
  bool devtools = false;
  // Whether WebKit's inspector server variables may stay in the environment.
  [[nodiscard]] bool keeps_inspector_server() const { return automation || devtools; }
};
[[nodiscard]] DevSwitches dev_switches(std::optional<std::string_view> automation, std::optional<std::string_view> devtools,
                                       bool test_hooks_build);
// The same from this process's environment and this build.
[[nodiscard]] DevSwitches dev_switches();
[[nodiscard]] std::string program_help_text();

// "scheme://host[:port]" of an absolute http(s) address; nullopt when it has none.
[[nodiscard]] std::optional<std::string> url_origin(std::string_view url);
// The page's policy; the update server's origin joins connect-src when it has one.
[[nodiscard]] std::string content_security_policy(std::string_view update_endpoint);
// True only for addresses on the app's own origin (exact scheme and host).
[[nodiscard]] bool is_app_uri(std::string_view uri);
// The same for a given origin ("scheme://host[:port]", no path).
[[nodiscard]] bool is_uri_on_origin(std::string_view uri, std::string_view origin);
// Content type by file extension of an asset path.
[[nodiscard]] std::string_view mime_type_for(std::string_view path);
// The asset key for a request path: "" and "/" mean the page document.
[[nodiscard]] std::string asset_key_for(std::string_view request_path);

// Builds the whole configuration; an error when the embedded assets are unusable (no page
// document), which start-up reports as a failed context.
[[nodiscard]] Result<ShellConfig> make_shell_config(UpdaterSettings updater);

// Whether the window and the web view start with the page's dark background: the stored theme
// when it is light (false) or dark (true), else the desktop's, as WebKitGTK tells the page —
// GTK's prefer-dark setting or a dark variant of the GTK theme ("Adwaita-dark", "Yaru:dark").
[[nodiscard]] bool starts_dark(std::optional<bool> stored_dark, bool gtk_prefers_dark, std::string_view gtk_theme_name);

}  // namespace velmora::shell
