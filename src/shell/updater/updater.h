#pragma once
// Velmora's self-updater: asks the update server for its release record, and downloads,
// verifies and installs a newer release. GUI-free; the shell maps the page's
// "check_for_update" and "install_update" onto check() and
// download_and_install(), running both off the main thread (they block on the network).
//
// Release record (JSON, served at the endpoint):
//   {"version": "1.2.0", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../velmora", "signature": "<base64 .minisig>"}}}
// A package is the new executable itself, signed with minisign (`minisign -S -m velmora`);
// "signature" is the base64 of the .minisig file's text.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"

namespace velmora::updater {

struct UpdaterSettings {
  std::string endpoint;                                        // address of the release record
  std::string public_key;                                      // minisign public key file text, base64 (152 characters)
  std::string current_version;                                 // the running program's version
  std::string target;                                          // platform key in the record, e.g. "linux-x86_64"
  std::filesystem::path executable;                            // the file to replace; empty: current_executable()
  std::filesystem::path dpkg_info_dir = "/var/lib/dpkg/info";  // see updated_by_package_manager()
  std::size_t max_record_bytes = std::size_t{1} << 20;
  std::size_t max_package_bytes = std::size_t{256} << 20;
  // A check answers within ten seconds, whatever the server does: the page waits for it.
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds record_timeout{10};
  std::chrono::seconds stall_timeout{60};

  // The build's settings. Only in a build configured for tests (VELMORA_TEST_HOOKS) do the
  // environment variables VELMORA_UPDATE_ENDPOINT and VELMORA_UPDATE_PUBKEY, when set and not
  // empty, replace the endpoint and the key: elsewhere whoever sets a variable could swap
  // the key that decides what gets installed.
  [[nodiscard]] static UpdaterSettings from_build();
  // The same with the environment honoured or not, for tests of both behaviours.
  [[nodiscard]] static UpdaterSettings from_build(bool honour_environment);
};

// Whether this build honours the environment overrides above.
[[nodiscard]] bool build_honours_environment();

// This build's key in a record's "platforms": "<os>-<arch>", e.g. "linux-x86_64".
[[nodiscard]] std::string platform_target();

struct Release {
  std::string version;  // canonical, without a leading "v"
  std::string current_version;
  std::string notes;  // "" when the record has none
  std::optional<std::string> pub_date;
  std::string url;        // the package for this platform
  std::string signature;  // as the record carries it

  // What the page receives: {version, currentVersion, body, date} (date null when absent).
  [[nodiscard]] json to_page_json() const;
};

// Reads a release record; none when its version is not newer than `current_version`, or is
// a pre-release while `current_version` is not.
[[nodiscard]] Result<std::optional<Release>> parse_release_record(std::string_view body, std::string_view current_version,
                                                                  std::string_view target);

// What the signature vouches for: its trusted comment must read exactly
// "velmora <version> <target>", name the record's `version` and this build's `target`, and
// that version must be newer than `current_version`. The record itself is unsigned, so
// without this any program ever signed with the key could be served as any version.
[[nodiscard]] Status check_signed_release(std::string_view trusted_comment, std::string_view version, std::string_view current_version,
                                          std::string_view target);

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);

  // Fetches and reads the release record. A release found is remembered for
  // download_and_install_last(); "no update" forgets it; a failure leaves it.
  [[nodiscard]] Result<std::optional<Release>> check();

  // Downloads the release's package, verifies its signature and only then replaces the
  // executable. Fails at once while another download runs. Any failure leaves the
  // installed program untouched.
  [[nodiscard]] Status download_and_install(const Release& release);
  // The same for the release found by the last check.
  [[nodiscard]] Status download_and_install_last();

  // Whether the installed program belongs to a package manager (install.h): then releases
  // are still reported, but never downloaded or installed here.
  [[nodiscard]] bool updates_through_package_manager() const;

  [[nodiscard]] bool download_in_progress() const { return downloading_.load(); }
  [[nodiscard]] std::optional<Release> last_release() const;
  [[nodiscard]] const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
  std::atomic<bool> downloading_{false};
  mutable std::mutex mutex_;
  std::optional<Release> last_;
};

}  // namespace velmora::updater
