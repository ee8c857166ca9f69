#pragma once
// Start at login on Windows: one string value in the user's own Run key, which Explorer
// reads at every sign-in. Per user, so no administrator rights are needed.
//   HKCU\Software\Microsoft\Windows\CurrentVersion\Run   value "Velmora" (REG_SZ)
//   data: "C:\...\Velmora.exe" --hidden
// Pure. No program runs these vectors yet (the Windows desktop shell's start-at-login
// setting is to); the tests compare them.
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "platform/windows/command_line_text.h"

namespace velmora::win {

inline constexpr std::string_view kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Velmora";

// The value's data: the program's path in double quotes (Explorer splits the data like a
// command line, and paths hold spaces), then " --hidden" so it starts in the tray. Fails
// on a path that is empty, not absolute (a drive letter or \\server), or holds a double
// quote, line break or NUL, and on one ending in a backslash, which would escape the
// closing quote.
[[nodiscard]] Result<std::string> run_value_data(std::string_view program);

// reg.exe add KEY /v Velmora /t REG_SZ /d DATA /f   (/f: replace without asking)
[[nodiscard]] Result<Invocation> run_value_set_invocation(std::string_view program);
// reg.exe delete KEY /v Velmora /f. reg.exe exits 1 when the value is not there, which for
// turning the preference off means it is already off.
[[nodiscard]] Invocation run_value_delete_invocation();

}  // namespace velmora::win
