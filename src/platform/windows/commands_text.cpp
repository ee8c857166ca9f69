/*
 * Builds argument vectors for Windows tools and the texts that cmd.exe runs. A titled console puts
 * a title command before the text and passes it on to the plain console, which appends the closing
 * pause and wraps the result in two interpreters. That text must stay the last argument, since
 * console_command_line escapes only that one with carets.
 */
#include "platform/windows/commands_text.h"

namespace velmora::win {

namespace {

constexpr std::string_view kCmd = "cmd.exe";

Invocation relay_console(std::string text) {
  // The outer interpreter asks `start` for a new window (empty title) running a second one.
  return {std::string(kCmd), {"/C", "start", "", std::string(kCmd), "/K", std::move(text)}};
}

}  // namespace

Invocation process_listing_invocation() {
  return {"powershell.exe", {"-NoProfile", "-NonInteractive", "-Command", std::string(kProcessListingScript)}};
}

Invocation taskkill_polite_invocation(std::uint32_t pid) { return {"taskkill.exe", {"/PID", std::to_string(pid)}}; }

Invocation taskkill_forced_invocation(std::uint32_t pid) { return {"taskkill.exe", {"/F", "/T", "/PID", std::to_string(pid)}}; }

Invocation where_invocation(std::string_view command) { return {"where", {std::string(command)}}; }

Invocation console_invocation(std::string_view command_text) {
  return relay_console(std::string(command_text) + std::string(kConsoleDoneSuffix));
}

std::string console_title_name(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  // Makes a run of line breaks one space: "a\r\n\nb" becomes "a b".
  bool in_break = false;
  for (const char c : title) {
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

Invocation titled_console_invocation(std::string_view title, std::string_view command_text) {
  if (title == "Velmora") return console_invocation(command_text);
  // These carets are for the inner interpreter; console_command_line adds another layer for the
  // outer one, so & in a title ends up as ^^^&. The && stays bare here because the inner one must
  // act on it.
  return console_invocation("title " + cmd_literal(console_title_name(title)) + " && " + std::string(command_text));
}

Result<std::string> reveal_command_line(std::string_view path, bool is_directory) {
  if (path.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) {
    return fail(AppError::of<Err::PathUnquotable>(path));
  }
  const std::string quoted = "\"" + std::string(path) + "\"";
  return is_directory ? "explorer " + quoted : "explorer /select," + quoted;
}

}  // namespace velmora::win
