#pragma once
// Finding programs: the PATH search, npm's per-user folders and where desktop applications
// install themselves.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

namespace fs = std::filesystem;

// Search PATH for an executable regular file ("where" on Windows); first hit only.
[[nodiscard]] std::optional<fs::path> find_on_path(const std::string& command);
// The first program named `command` (with PATHEXT's extensions on Windows) in a PATH folder
// given as an absolute path other than `skip_dir`: what a file of that name in `skip_dir`
// would hide or be hidden by.
[[nodiscard]] std::optional<fs::path> find_on_path_outside(const std::string& command, const fs::path& skip_dir);
// Whether the folder is one of PATH's entries (compared after lexical normalisation).
[[nodiscard]] bool folder_on_path(const fs::path& dir);
// Fallback probe when PATH has nothing (Linux: ~/.local/bin/NAME, ~/.npm-global/bin/NAME).
[[nodiscard]] std::optional<fs::path> cli_fallback_probe(const fs::path& home, const std::string& command);
// Candidate install locations of a desktop application, in probing order; `exe_name` is
// the kind's program name ("claude", "codex"), also tried with a capital first letter.
[[nodiscard]] std::vector<fs::path> desktop_candidates(const std::string& exe_name);

}  // namespace velmora::platform
