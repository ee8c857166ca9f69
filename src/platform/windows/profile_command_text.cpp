#include "platform/windows/profile_command_text.h"

namespace velmora::win {
namespace {

std::string head_lines() { return "@echo off\r\n" + std::string(kProfileCommandMark) + "\r\n"; }

bool has_non_ascii(std::string_view value) {
  for (const char c : value)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

Result<std::string> profile_command_text(std::string_view ctl_program, std::string_view profile_id, std::string_view configuration) {
  for (std::string_view value : {ctl_program, profile_id, configuration}) {
    if (value.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos)
      return fail(AppError::of<Err::ProfileCommandUnquotable>(value));
  }
  std::string ctl;
  for (const char c : ctl_program) {
    if (c == '%') ctl += '%';  // a batch file reads "%%" as one "%"
    ctl += c;
  }
  // The id is a UUID (hex digits and hyphens); percent signs in it would be doubled too.
  std::string id;
  for (const char c : profile_id) {
    if (c == '%') id += '%';
    id += c;
  }
  const std::string run = "\"" + ctl + "\" run " + id + " -- %*\r\n";
  std::string t = head_lines();
  if (!configuration.empty()) t += std::string(kProfileCommandConfiguration) + std::string(configuration) + "\r\n";
  if (!has_non_ascii(ctl_program)) return t + run + "exit /b %ERRORLEVEL%\r\n";
  t += "setlocal\r\n";
  t += "for /f \"tokens=2 delims=:.\" %%c in ('chcp') do set \"VELMORA_CP=%%c\"\r\n";
  t += "chcp 65001 >nul\r\n";
  t += run;
  t += "set \"VELMORA_RC=%ERRORLEVEL%\"\r\n";
  t += "chcp %VELMORA_CP% >nul\r\n";
  t += "endlocal & exit /b %VELMORA_RC%\r\n";
  return t;
}

// A head shorter than the two lines never matches, so callers must read at least that much.
bool is_profile_command_text(std::string_view head) { return head.substr(0, head_lines().size()) == head_lines(); }

std::optional<std::string> profile_command_configuration(std::string_view head) {
  if (!is_profile_command_text(head)) return std::nullopt;
  head.remove_prefix(head_lines().size());
  if (!head.starts_with(kProfileCommandConfiguration)) return std::string();
  head.remove_prefix(kProfileCommandConfiguration.size());
  const auto end = head.find("\r\n");
  // A line cut off before its CR LF counts as no configuration, not as a shortened one.
  if (end == std::string_view::npos) return std::string();
  return std::string(head.substr(0, end));
}

}  // namespace velmora::win
