#pragma once
// Putting a verified update in place of the installed executable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace velmora::updater {

// The running program's file (Linux: /proc/self/exe, with " (deleted)" dropped when an
// earlier update already replaced it). Empty when it cannot be found.
[[nodiscard]] std::filesystem::path current_executable();

// Whether `bytes` look like a program this system can run (Linux: an ELF image).
[[nodiscard]] bool looks_executable(std::string_view bytes);

// Why `bytes` cannot run on `target` ("linux-x86_64", "windows-aarch64", ...): they are no
// program of the target system's format (ELF, PE), or one built for another word size,
// byte order or processor. nullopt when they are a program for that target. A signed file
// for another machine would replace the program with one that never starts again.
[[nodiscard]] std::optional<std::string> not_a_program_for(std::string_view bytes, std::string_view target);

// Whether a package manager owns `program`, so that it is updated through that package
// manager rather than replaced in place: the user cannot write the file or its folder (a
// system-wide install), or dpkg lists it among the files of its "velmora" package (which
// also holds for root, who could write it). Never asks for more rights.
[[nodiscard]] bool updated_by_package_manager(const std::filesystem::path& program,
                                              const std::filesystem::path& dpkg_info_dir);

// Replaces the regular file `target` (links followed) with `bytes`, mode 0755: a temporary
// file in the same folder is written, flushed to disk and renamed over the target, then the
// folder is flushed. On failure the target is left as it was and the temporary file removed.
[[nodiscard]] Status replace_executable(const std::filesystem::path& target, std::string_view bytes);

}  // namespace velmora::updater
