/*
 * Builds the texts that start a profile on Windows and describe a failed shortcut step.
 * script_text checks the values first, then doubles their percent signs, then appends the lines in
 * the order cmd has to run them, so a refused value gives an error and no partial script. The
 * shortcut functions keep their PowerShell script constant and pass the values beside it as
 * separate arguments.
 */
#include "platform/windows/wrapper_text.h"

#include <array>
#include <cstdio>

#include "platform/windows/base64_text.h"
#include "base/ascii.h"
#include "base/utf8.h"

namespace velmora::win {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The $args positions are a contract with shortcut_invocation, which lists its six values in this
// same order; change both together.
constexpr std::string_view kShortcutScript =
    "\n"
    "$ws = New-Object -ComObject WScript.Shell\n"
    "$lnk = $ws.CreateShortcut($args[0])\n"
    "$lnk.TargetPath = $args[1]\n"
    "$lnk.Arguments = $args[2]\n"
    "$lnk.WorkingDirectory = $args[3]\n"
    "$lnk.WindowStyle = [int]$args[4]\n"
    "$lnk.Description = $args[5]\n"
    "$lnk.Save()\n";

Status check_script_value(std::string_view what, std::string_view value) {
  // The explicit length 4 keeps the NUL in the searched set; a view made from the literal alone
  // would end before it.
  if (value.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos) {
    return fail(AppError::of<Err::ScriptValueUnquotable>(what, value));
  }
  return {};
}

// A name `set "NAME=..."` takes literally: letters, digits and underscores, not first a digit.
bool is_identifier(std::string_view name) {
  // The empty test has to come first, since name[0] needs a character. A_1 passes, 1A does not.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool has_non_ascii(std::string_view value) {
  for (const char c : value) {
    // Where char is signed, a byte such as 0xC3 reads as negative and would never compare as 0x80
    // or more without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// A batch file reads "%%" as one literal "%".
std::string batch_literal(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    // 50%off becomes 50%%off, which cmd reads back as 50%off.
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

}  // namespace

Result<std::string> script_text(const platform::WrapperScript& script) {
  const std::string_view data_dir = script.data_dir;
  // Without a variable the home path is left blank, so it can neither fail the check below nor
  // bring in the code page switch.
  const std::string_view home_path = script.variable ? std::string_view(script.home_path) : std::string_view();
  const std::string_view executable = script.executable;
  if (script.variable && !is_identifier(*script.variable)) return fail(AppError::of<Err::InvalidVariableName>(*script.variable));
  if (auto ok = check_script_value("data directory", data_dir); !ok) return fail(ok.error());
  if (auto ok = check_script_value("home path", home_path); !ok) return fail(ok.error());
  if (auto ok = check_script_value("executable path", executable); !ok) return fail(ok.error());
  // These are checked even when script.variable is unset and none of them will be written.
  for (const auto& [name, value] : script.more_vars) {
    if (!is_identifier(name)) return fail(AppError::of<Err::InvalidVariableName>(name));
    if (auto ok = check_script_value("home path", value); !ok) return fail(ok.error());
  }
  if (script.start_dir) {
    if (auto ok = check_script_value("start folder", *script.start_dir); !ok) return fail(ok.error());
  }
  const std::string data = batch_literal(data_dir);
  const std::string home = batch_literal(home_path);
  const std::string exe = batch_literal(executable);

  std::string text;
  auto line = [&](const std::string& s) {
    text += s;
    text += kCrLf;
  };
  line("@echo off");
  // cmd decodes each script line in the console's code page, not UTF-8; switch it first
  // or a path under a user folder with an accented name reaches mkdir and the tool mangled.
  bool non_ascii = has_non_ascii(data_dir) || has_non_ascii(home_path) || has_non_ascii(executable) ||
                   (script.start_dir && has_non_ascii(*script.start_dir));
  for (const auto& var : script.more_vars) non_ascii = non_ascii || has_non_ascii(var.second);
  if (non_ascii) line("chcp 65001 >nul");
  line("if not exist \"" + data + "\" mkdir \"" + data + "\"");
  if (script.variable) {
    line("if not exist \"" + home + "\" mkdir \"" + home + "\"");
    line("set \"" + *script.variable + "=" + home + "\"");
    // Only set, not created: the mkdir lines cover the data and home folders alone.
    for (const auto& [name, value] : script.more_vars) line("set \"" + name + "=" + batch_literal(value) + "\"");
  }
  // A start folder that is gone fails the launch rather than starting the tool elsewhere.
  if (script.start_dir) line("cd /d \"" + batch_literal(*script.start_dir) + "\" || exit /b 1");
  if (script.desktop_app) {
    // start takes its first quoted argument as the window title, so the empty pair keeps the
    // program path from being read as one.
    line("start \"\" \"" + exe + "\" " + std::string(platform::kDataDirSwitch) + quote_argument(data, true));
  } else {
    line("\"" + exe + "\"");
  }
  return text;
}

// Two bytes per character: 238 characters make 476 bytes, which Base64 packs into 159 groups of
// four, 636 characters.
std::string shortcut_encoded_command() { return base64_encode(utf16le_bytes(kShortcutScript)); }

Invocation shortcut_invocation(const ShortcutFields& f) {
  // The window style travels as decimal text, and the script's [int] cast turns it back into a
  // number.
  return {"powershell.exe",
          {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand", shortcut_encoded_command(), "--", f.path,
           f.target, f.arguments, f.working_dir, std::to_string(f.window_style), f.description}};
}

// Percent signs stay single here, unlike in script_text, because this text is a shortcut field and
// not a batch line.
std::string desktop_shortcut_arguments(std::string_view data_dir) {
  return std::string(platform::kDataDirSwitch) + quote_argument(data_dir, true);
}

std::string script_shortcut_arguments(std::string_view script_path) { return "/c \"\"" + std::string(script_path) + "\"\""; }

std::string exit_code_text(std::uint32_t code) {
  // The top bit decides the form: 1 gives "exit code: 1", while 0xC0000005 stays in hex instead of
  // reading 3221225477.
  if ((code & 0x80000000u) != 0) {
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "0x%08X", static_cast<unsigned>(code));
    return "exit code: " + std::string(buf.data());
  }
  return "exit code: " + std::to_string(code);
}

AppError shortcut_exit_error(std::uint32_t code, std::string_view stderr_bytes) {
  const std::string err = lossy_utf8(stderr_bytes);
  return AppError::of<Err::ShortcutCreateFailed>(exit_code_text(code), trim_unicode(err));
}

AppError powershell_launch_error(std::string_view system_error) { return AppError::of<Err::PowershellLaunchFailed>(system_error); }

}  // namespace velmora::win
