#pragma once
// Text of the Linux wrappers: the POSIX ".sh" script and the ".desktop" entry. Pure
// functions, so the quoting that keeps user values inert is tested without a desktop.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/launchers.h"

namespace velmora::platform::linux_text {

// '…' with every ' written as '\'' : the shell takes the bytes literally.
[[nodiscard]] std::string sh_quote(std::string_view value);

[[nodiscard]] Result<std::string> script_text(const WrapperScript& script);

// One Exec argument in double quotes with ", `, $ and \ backslash-escaped and % doubled
// (before the key file's own string escaping).
[[nodiscard]] std::string exec_quote(std::string_view arg);
// The Exec value that runs `program` with `args`, through a constant /bin/sh hop when the
// program's path holds '%'.
[[nodiscard]] std::string exec_line(const std::string& program, const std::vector<std::string>& args);
// Key-file string escaping: \ \n \t \r, and a leading or trailing space as \s.
[[nodiscard]] std::string keyfile_escape(std::string_view value);
// The whole entry; Message error when a value cannot be written (not UTF-8, NUL byte).
[[nodiscard]] Result<std::string> desktop_entry_text(const ShortcutSpec& spec);
// The sh text behind cli_install_text on Linux.
[[nodiscard]] std::string npm_install_script(std::string_view package, std::string_view display_name);

// The XDG autostart entry that starts `program --hidden` at login.
[[nodiscard]] std::string autostart_entry_text(const std::string& program);

// The line after "#!/bin/sh" by which Velmora knows a per-profile command as its own.
inline constexpr std::string_view kProfileCommandMark = "# Velmora profile command: Velmora rewrites and removes this file.";
// The third line's start: the configuration follows.
inline constexpr std::string_view kProfileCommandConfiguration = "# Velmora configuration: ";
// #!/bin/sh, the mark, the configuration line (when one is given), then
// exec 'CTL' run 'ID' -- "$@".
[[nodiscard]] std::string profile_command_text(std::string_view ctl_program, std::string_view profile_id,
                                               std::string_view configuration = {});
// nullopt without the mark; "" when no configuration line follows it.
[[nodiscard]] std::optional<std::string> profile_command_configuration(std::string_view head);

}  // namespace velmora::platform::linux_text
