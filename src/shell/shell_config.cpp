/*
 * Turns what is known at start-up into the values the shell runs on: arguments, environment
 * switches, the updater's endpoint and the desktop's theme hints go in, plain structs, strings and
 * flags come out. make_shell_config takes the update endpoint through url_origin into the page's
 * security policy, so the two always name the same server. The URI and path helpers answer per
 * request instead: the window's navigation policy asks is_app_uri before it lets a page load. No
 * function keeps state between calls.
 */
#include "shell/shell_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "app/startup.h"
#include "base/version.h"
#include "platform/env.h"
#include "shell/assets.h"
#include "shell/updater/updater.h"

namespace velmora::shell {

namespace {
// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char above 0x7F can be.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}
}  // namespace

std::optional<std::string> url_origin(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string scheme = lower(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  // Cut before the '@' search below, so that an '@' in a path or query is not taken for the end of
  // the user part. Without a path find_first_of returns npos and substr keeps everything.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials never belong in a policy source.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    // Anything that could end the source expression or the directive is refused.
    if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',' || c == '\'' || c == '"') return std::nullopt;
  }
  return scheme + "://" + lower(authority);
}

std::string content_security_policy(std::string_view update_endpoint) {
  // The bridge's script and web messages are no fetches: connect-src needs no origin for them.
  std::string connect = "'self'";
  // An endpoint without a usable origin adds nothing, which leaves the page with 'self' alone.
  if (auto origin = url_origin(update_endpoint)) connect += " " + *origin;
  std::string csp;
  csp += "default-src 'self'; ";
  csp += "script-src 'self'; ";
  csp += "style-src 'self' 'unsafe-inline'; ";
  csp += "img-src 'self' data: blob:; ";
  csp += "font-src 'self' data:; ";
  // WebKit's script messages carry no sender frame, so no frame may hold a document (nor a
  // plugin or a worker): the main frame, whose address the bridge checks, is the only
  // context that can post to it.
  csp += "frame-src 'none'; child-src 'none'; object-src 'none'; ";
  csp += "connect-src " + connect;
  return csp;
}

bool is_app_uri(std::string_view uri) { return is_uri_on_origin(uri, kAppOrigin); }

bool is_uri_on_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  std::string_view rest = uri.substr(origin.size());
  // "velmora://app.example/" or "velmora://app:1/" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Expects a path without query, as asset_key_for returns it: "/a.js?v=1" matches no suffix. The
// result points to static text and outlives `path`.
std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  std::string l = lower(path);
  for (const auto& [ext, type] : kTypes) {
    if (l.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

// "/?x=1" becomes "/index.html" and "app.js#top" becomes "/app.js".
std::string asset_key_for(std::string_view request_path) {
  std::string_view p = request_path.substr(0, request_path.find_first_of("?#"));
  if (p.empty() || p == "/") return "/index.html";
  if (p.front() != '/') return "/" + std::string(p);
  return std::string(p);
}

Result<ShellConfig> make_shell_config(UpdaterSettings updater) {
  if (!find_asset("/index.html")) return fail(AppError::of<Err::AssetsIncomplete>());
  ShellConfig config;
  config.version = kVersion;
  config.start_uri = kStartUri;
  // Must precede the move below, which may empty the endpoint.
  config.content_security_policy = content_security_policy(updater.endpoint);
  config.updater = std::move(updater);
  return config;
}

// Only the exact value "1" switches on; an unset variable compares unequal. Automation also needs
// a build with test hooks.
DevSwitches dev_switches(std::optional<std::string_view> automation, std::optional<std::string_view> devtools, bool test_hooks_build) {
  return {.automation = test_hooks_build && automation == "1", .devtools = devtools == "1"};
}

DevSwitches dev_switches() {
  const auto automation = platform::env_var("VELMORA_AUTOMATION");
  const auto devtools = platform::env_var("VELMORA_DEVTOOLS");
  return dev_switches(automation ? std::optional<std::string_view>(*automation) : std::nullopt,
                      devtools ? std::optional<std::string_view>(*devtools) : std::nullopt, updater::build_honours_environment());
}

// The first deciding argument wins: "--help --bogus" shows the help, "--bogus --help" is refused.
// --hidden alone lets parsing go on.
ProgramOptions parse_program_options(const std::vector<std::string_view>& args) {
  ProgramOptions o;
  for (auto a : args) {
    if (a == "--help" || a == "-h") {
      o.action = ProgramOptions::Action::Help;
      return o;
    }
    if (a == "--version") {
      o.action = ProgramOptions::Action::Version;
      return o;
    }
    if (a == "--hidden") {
      o.hidden = true;
      continue;
    }
    o.action = ProgramOptions::Action::Refuse;
    o.error = "unknown option: " + std::string(a);
    return o;
  }
  return o;
}

std::string program_help_text() {
  return "usage: velmora [--hidden]\n"
         "  Velmora keeps one isolated profile per account for Claude and Codex, desktop and CLI.\n"
         "  --hidden    start in the tray without showing the window (used when starting at login)\n"
         "  --version   print the version and exit\n"
         "  --help      print this help and exit\n"
         "The same back-end answers scripts through velmoractl (velmoractl --help).\n";
}

// A stored choice wins even when it is light. Otherwise "Adwaita-dark" counts as dark by its
// suffix, while "Darkly" does not. Lower-casing covers ASCII only, whatever the locale.
bool starts_dark(std::optional<bool> stored_dark, bool gtk_prefers_dark, std::string_view gtk_theme_name) {
  if (stored_dark) return *stored_dark;
  if (gtk_prefers_dark) return true;
  std::string name(gtk_theme_name);
  for (auto& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name.ends_with("-dark") || name.ends_with(":dark");
}

}  // namespace velmora::shell
