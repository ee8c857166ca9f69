#include "platform/windows/commands_text.h"

namespace velmora::win {

namespace {

constexpr std::string_view kCmd = "cmd.exe";

Invocation relay_console(std::string text) {
  // The outer interpreter asks `start` for a new window (empty title) running a second one.
  return {std::string(kCmd), {"/C", "start", "", std::string(kCmd), "/K", std::move(text)}};
}

Status check_quoted_value(std::string_view what, std::string_view value) {
  if (value.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos) {
    return fail(AppError::message(std::string(what) + " holds a double quote, line break or NUL character: " +
                                  std::string(value)));
  }
  return {};
}

}  // namespace

Invocation process_listing_invocation() {
  return {"powershell.exe", {"-NoProfile", "-NonInteractive", "-Command", std::string(kProcessListingScript)}};
}

Invocation taskkill_polite_invocation(std::uint32_t pid) {
  return {"taskkill.exe", {"/PID", std::to_string(pid)}};
}

Invocation taskkill_forced_invocation(std::uint32_t pid) {
  return {"taskkill.exe", {"/F", "/T", "/PID", std::to_string(pid)}};
}

Invocation tasklist_invocation(std::uint32_t pid) {
  return {"tasklist.exe", {"/FI", "PID eq " + std::to_string(pid), "/NH"}};
}

Invocation where_invocation(std::string_view command) {
  return {"where", {std::string(command)}};
}

Invocation version_invocation(std::string_view executable) {
  return {std::string(executable), {"--version"}};
}

Invocation console_invocation(std::string_view command_text) {
  return relay_console(std::string(command_text) + std::string(kConsoleDoneSuffix));
}

std::string console_title_name(std::string_view profile_name) {
  std::string out;
  out.reserve(profile_name.size());
  bool in_break = false;
  for (const char c : profile_name) {
    if (c == '\r' || c == '\n') {
      if (!in_break) out += ' ';
      in_break = true;
      continue;
    }
    in_break = false;
    if (c == '"' || c == '\0') continue;
    out += c;
  }
  return out;
}

Result<std::string> cli_launch_text(std::string_view profile_name, std::string_view variable,
                                    std::string_view home_path, std::string_view executable) {
  if (auto ok = check_quoted_value("home path", home_path); !ok) return fail(ok.error());
  if (auto ok = check_quoted_value("executable path", executable); !ok) return fail(ok.error());
  return "title Velmora - " + cmd_literal(console_title_name(profile_name)) + " && set \"" + std::string(variable) +
         "=" + std::string(home_path) + "\" && \"" + std::string(executable) + "\"";
}

Result<Invocation> cli_launch_invocation(std::string_view profile_name, std::string_view variable,
                                         std::string_view home_path, std::string_view executable) {
  auto text = cli_launch_text(profile_name, variable, home_path, executable);
  if (!text) return fail(text.error());
  return relay_console(std::move(*text));
}

Invocation reveal_invocation(std::string_view path, bool is_directory) {
  if (is_directory) return {"explorer", {std::string(path)}};
  return {"explorer", {"/select," + std::string(path)}};
}

Result<std::string> reveal_command_line(std::string_view path, bool is_directory) {
  if (path.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) {
    return fail(AppError::message("path holds a double quote or NUL character: " + std::string(path)));
  }
  const std::string quoted = "\"" + std::string(path) + "\"";
  return is_directory ? "explorer " + quoted : "explorer /select," + quoted;
}

}  // namespace velmora::win
