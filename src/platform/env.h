#pragma once
// The only door to the operating system: user folders, environment, randomness and the clock.
// Linux implementation in linux/, Windows in windows/; nothing outside src/platform and
// src/shell includes an OS header.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

[[nodiscard]] std::optional<fs::path> home_dir();     // Linux: $HOME, else passwd entry
[[nodiscard]] std::optional<fs::path> roaming_dir();  // Linux: $XDG_CONFIG_HOME (absolute) else home/.config
// Where wrappers live, derived from the home folder (Linux: XDG data home/applications/velmora).
[[nodiscard]] fs::path wrappers_root(const fs::path& home);
// Where a tool registers a handler of its web links for the whole account when it
// registers one as a file: Linux the desktop entry Claude Code writes
// (XDG data home/applications/claude-code-url-handler.desktop); nullopt on Windows, where the
// handler is a registry key.
[[nodiscard]] std::optional<fs::path> account_url_handler_file(const fs::path& home);
// The former product's wrapper folder, removed at start-up.
[[nodiscard]] fs::path legacy_wrappers_dir(const fs::path& home);
// Unset or not valid UTF-8 counts as unset.
[[nodiscard]] std::optional<std::string> env_var(const std::string& name);
// A switch in the environment: set to exactly "1".
[[nodiscard]] inline bool env_flag(const std::string& name) {
  const auto v = env_var(name);
  return v && *v == "1";
}
[[nodiscard]] std::string platform_name();  // "linux" / "windows"
// The user's interface locale ("en_US.UTF-8", "ja-JP"): Linux the first non-empty of LC_ALL,
// LC_MESSAGES and LANG; Windows the user's UI language. nullopt when none is set.
[[nodiscard]] std::optional<std::string> user_locale_name();
// Sets (or, with nullopt, removes) a variable of this process; used by tests and tools.
void set_env_var(const std::string& name, const std::optional<std::string>& value);

// The program's arguments as UTF-8, the program's name first. Linux: argv as given;
// Windows: the UTF-16 command line split as the C runtime splits it (argv holds the ANSI
// code page's rendering there, which loses every letter outside it).
[[nodiscard]] std::vector<std::string> program_arguments(int argc, char** argv);
// Makes a console that shows this program's standard output read it as UTF-8 (Windows;
// the console's own code page is restored at exit). Nothing on Linux.
void use_utf8_console();

// Fills `out` from the OS's secure random source (getrandom, else /dev/urandom).
[[nodiscard]] Status secure_random(void* out, std::size_t len);

// Local wall-clock time formatted with strftime rules (e.g. "%Y%m%d-%H%M%S").
[[nodiscard]] std::string local_time_text(std::chrono::system_clock::time_point t, const char* format);
// The instant a local wall-clock reading names (month 1-12, day 1-31); nullopt when the
// reading does not exist as given (out of range, or skipped by a clock change).
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> local_time_point(int year, int month, int day, int hour, int minute,
                                                                                    int second);

}  // namespace velmora::platform
