/*
 * Builds the reg.exe argument vectors that add or delete one start-at-login value; a path that
 * run_value_data refuses never reaches a vector.
 */
#include "platform/windows/autostart_text.h"

namespace velmora::win {

namespace {

// A path such as C:app is refused: with no slash after the colon it depends on the drive's current
// folder.
bool is_absolute_windows_path(std::string_view p) {
  const bool drive =
      p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
  const bool unc = p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\';
  return drive || unc;
}

}  // namespace

Result<std::string> run_value_data(std::string_view program) {
  if (!is_absolute_windows_path(program)) {
    return fail(AppError::invalid_input("the program path for start at login is not absolute: " + std::string(program)));
  }
  // The explicit length 4 keeps the NUL in the searched set; a plain literal would end before it.
  if (program.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos || program.ends_with('\\')) {
    return fail(AppError::invalid_input("the program path for start at login cannot be quoted: " + std::string(program)));
  }
  return "\"" + std::string(program) + "\" --hidden";
}

Result<Invocation> run_value_set_invocation(std::string_view program) {
  auto data = run_value_data(program);
  if (!data) return fail(data.error());
  // The data is one unescaped element, its own quotes included; command_line writes those as \"
  // when it joins a vector.
  return Invocation{"reg.exe", {"add", std::string(kRunKey), "/v", std::string(kRunValueName), "/t", "REG_SZ", "/d", *data, "/f"}};
}

Invocation run_value_delete_invocation() { return {"reg.exe", {"delete", std::string(kRunKey), "/v", std::string(kRunValueName), "/f"}}; }

}  // namespace velmora::win
