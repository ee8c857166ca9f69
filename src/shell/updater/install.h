#pragma once
// Putting a verified update in place of the installed executable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace velmora::updater {

// The running program's file (Linux: /proc/self/exe, with " (deleted)" dropped when an
// earlier update already replaced it; Windows: GetModuleFileNameW). Empty when it cannot be
// found.
[[nodiscard]] std::filesystem::path current_executable();

// Whether `bytes` look like a program this system can run (an ELF image, a PE image).
[[nodiscard]] bool looks_executable(std::string_view bytes);

// Whether `bytes` can run on `target` ("linux-x86_64", "windows-aarch64", ...); an Update
// error says why not: they are no program of the target system's format (ELF, PE), or one
// built for another word size, byte order or processor. A signed file for another machine
// would replace the program with one that never starts again.
[[nodiscard]] Status check_program_for(std::string_view bytes, std::string_view target);

// Whether a package manager owns `program`, so that it is updated through that package
// manager rather than replaced in place: the user cannot write the file or its folder (a
// system-wide install, Program Files), or dpkg lists it among the files of its "velmora"
// package (which also holds for root, who could write it; Linux only). Never asks for more
// rights.
[[nodiscard]] bool updated_by_package_manager(const std::filesystem::path& program, const std::filesystem::path& dpkg_info_dir);

// Replaces the regular file `target` (links followed) with `bytes`. A temporary file in the
// same folder is written and flushed to disk first. Linux: it gets mode 0755 and is renamed
// over the target, then the folder is flushed. Windows, where a running program cannot be
// overwritten but can be renamed: the target is renamed aside to "<name>.old" (or
// "<name>.old-<unique>" while an earlier one cannot go) and the new file moved into its
// place. On failure the target is left as it was (renamed back) and the temporary file
// removed.
[[nodiscard]] Status replace_executable(const std::filesystem::path& target, std::string_view bytes);

// Removes the programs an earlier update renamed aside beside `program` (Windows; nothing
// to do elsewhere). One still running cannot go yet: returns how many are left.
int remove_replaced_programs(const std::filesystem::path& program);

}  // namespace velmora::updater
