#pragma once
// The process listing's two sources, each on its own for the tests and the benchmark;
// list_processes() takes the system's own and PowerShell's only when that one cannot be
// made at all. Windows builds only.
#include <optional>
#include <vector>

#include "platform/processes.h"

namespace velmora::platform::win32 {

// The ntdll entry point the command lines are read through.
inline constexpr char kQueryEntry[] = "NtQueryInformationProcess";

// Every process of a Toolhelp snapshot with its parent, and the command line read from the
// process itself (UTF-8). A process that cannot be opened or read (another user's, a
// protected one, one that has just ended) is left out, as PowerShell's listing reports no
// command line for it. nullopt when the listing fails as a whole: no snapshot, or
// `query_entry` is not in ntdll (tests name a missing one to take the fallback).
// The environment is read as `query` asks (EnvironmentQuery), from the same parameters block.
[[nodiscard]] std::optional<std::vector<ProcessRecord>> list_processes_native(const char* query_entry = kQueryEntry,
                                                                              const EnvironmentQuery& query = {});
// PowerShell's Win32_Process listing (no environments); empty when the tool cannot run or fails.
[[nodiscard]] std::vector<ProcessRecord> list_processes_powershell();
// The native listing, else PowerShell's.
[[nodiscard]] std::vector<ProcessRecord> list_processes_via(const char* query_entry, const EnvironmentQuery& query = {});

}  // namespace velmora::platform::win32
