/*
 * Builds the text of shell scripts, desktop entries and an npm install snippet; nothing here
 * touches the disk or starts a program. Each inserted value passes through the quoting of the
 * format it lands in: single quotes for sh, double quotes with escapes for an Exec command, then
 * key-file escapes for the entry's line. The order of those last two matters, since a reader
 * undoes the key-file layer first and splits the command afterwards. Script and entry builders
 * check their values before producing text, so a refused value yields an error and no partial
 * result.
 */
#include "platform/linux/launcher_text.h"

#include <array>

#include "base/utf8.h"

namespace velmora::platform::linux_text {

// Inside single quotes sh treats every character literally except the quote itself, so that one
// closes the string, adds an escaped quote and reopens: it's becomes 'it'\''s'. An empty value
// becomes '', which still counts as one argument.
std::string sh_quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '\'';
  for (char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

namespace {

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Variable names are written into the script unquoted, so they are held to ASCII letters, digits
// and underscore, with no leading digit. A name such as A;B would otherwise end the assignment and
// begin a command.
bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Result<std::string> script_text(const WrapperScript& s) {
  // A NUL cannot travel through a shell word; refuse rather than truncate silently.
  if (has_nul(s.data_dir) || has_nul(s.home_path) || has_nul(s.executable) || (s.start_dir && has_nul(*s.start_dir)))
    return fail(AppError::of<Err::LauncherValueNul>());
  if (s.variable && !is_identifier(*s.variable)) return fail(AppError::of<Err::InvalidVariableName>(*s.variable));
  for (const auto& [name, value] : s.more_vars) {
    if (!is_identifier(name)) return fail(AppError::of<Err::InvalidVariableName>(name));
    if (has_nul(value)) return fail(AppError::of<Err::LauncherValueNul>());
  }

  std::string t = "#!/bin/sh\n";
  // Values go only inside single quotes, never into comments or unquoted words.
  t += "mkdir -p -- " + sh_quote(s.data_dir) + "\n";
  // The extra variables are written only along with the first one; without it, more_vars is
  // checked above but leaves no trace in the script.
  if (s.variable) {
    t += "mkdir -p -- " + sh_quote(s.home_path) + "\n";
    t += *s.variable + "=" + sh_quote(s.home_path) + "\n";
    t += "export " + *s.variable + "\n";
    for (const auto& [name, value] : s.more_vars) {
      t += name + "=" + sh_quote(value) + "\n";
      t += "export " + name + "\n";
    }
  }
  // A start folder that is gone fails the launch rather than starting the tool elsewhere.
  if (s.start_dir) t += "cd -- " + sh_quote(*s.start_dir) + " || exit 1\n";
  // exec replaces the shell, so the program keeps the script's process id and its exit status
  // reaches whoever started the script.
  t += "exec " + sh_quote(s.executable);
  // Switch and folder are quoted as one word, so a folder with spaces stays a single argument:
  // '--user-data-dir=/data/my profile'.
  if (s.desktop_app) t += " " + sh_quote(std::string(kDataDirSwitch) + s.data_dir);
  t += "\n";
  return t;
}

// Covers the Exec layer only; the result still has to go through keyfile_escape. A percent sign is
// doubled because a single one starts a field code: a$b 5% becomes "a\$b 5%%".
std::string exec_quote(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '%':
        out += "%%";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// Keeps a value on one line, since a raw line break would end it and let the rest be read as a new
// key. Only edge spaces change: a space, x y and a space become \sx y\s.
std::string keyfile_escape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      // Readers trim surrounding blanks, so edge spaces are written as \s.
      case ' ':
        out += (i == 0 || i + 1 == value.size()) ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string exec_line(const std::string& program, const std::vector<std::string>& args) {
  std::string exec;
  // GLib (and systemd's autostart generator) check the program of an entry before
  // expanding "%%", so a program path holding '%' would be reported missing; a constant sh
  // hop takes it as an ordinary argument.
  if (program.find('%') != std::string::npos) exec = exec_quote("/bin/sh") + " -c " + exec_quote("exec \"$0\" \"$@\"") + " ";
  // After the sh hop this argument becomes $0 and the ones that follow become "$@", so the program
  // starts with the same arguments either way.
  exec += exec_quote(program);
  for (const auto& a : args) exec += " " + exec_quote(a);
  return exec;
}

Result<std::string> desktop_entry_text(const ShortcutSpec& spec) {
  // These are views, not copies: target and workdir are named locals so that the text they point
  // to outlives the loop below.
  std::vector<std::string_view> values{spec.description};
  const std::string target = spec.target.string();
  const std::string workdir = spec.working_dir.string();
  values.push_back(target);
  values.push_back(workdir);
  for (const auto& a : spec.args) values.push_back(a);
  for (auto v : values) {
    if (has_nul(v)) return fail(AppError::of<Err::DesktopEntryNul>());
    // Desktop entries are UTF-8 by definition; readers reject the whole file otherwise.
    if (!is_valid_utf8(v)) return fail(AppError::of<Err::DesktopEntryNotUtf8>(v));
  }

  const std::string exec = exec_line(target, spec.args);

  std::string t = "[Desktop Entry]\n";
  t += "Type=Application\n";
  t += "Version=1.0\n";
  t += "Name=" + keyfile_escape(spec.description) + "\n";
  t += "Comment=" + keyfile_escape(spec.description) + "\n";
  // The command is escaped a second time here, so a dollar sign that exec_line wrote as \$ stands
  // in the file as \\$.
  t += "Exec=" + keyfile_escape(exec) + "\n";
  if (!workdir.empty()) t += "Path=" + keyfile_escape(workdir) + "\n";
  t += std::string("Terminal=") + (spec.terminal ? "true" : "false") + "\n";
  return t;
}

// The configuration is written raw on its own line, so it must hold no line break;
// profile_command_configuration stops at the first one. An empty configuration drops the line and
// reads back as empty text. The -- separates the caller's arguments from those of run.
std::string profile_command_text(std::string_view ctl_program, std::string_view profile_id, std::string_view configuration) {
  std::string t = "#!/bin/sh\n" + std::string(kProfileCommandMark) + "\n";
  if (!configuration.empty()) t += std::string(kProfileCommandConfiguration) + std::string(configuration) + "\n";
  return t + "exec " + sh_quote(ctl_program) + " run " + sh_quote(profile_id) + " -- \"$@\"\n";
}

std::optional<std::string> profile_command_configuration(std::string_view head) {
  // Must match the opening lines of profile_command_text byte for byte; if the two drift apart,
  // files already written are no longer recognised.
  const std::string marked = "#!/bin/sh\n" + std::string(kProfileCommandMark) + "\n";
  if (!head.starts_with(marked)) return std::nullopt;
  head.remove_prefix(marked.size());
  if (!head.starts_with(kProfileCommandConfiguration)) return std::string();
  head.remove_prefix(kProfileCommandConfiguration.size());
  const auto end = head.find('\n');
  // A line cut off by the end of the head names no configuration we could match.
  if (end == std::string_view::npos) return std::string();
  return std::string(head.substr(0, end));
}

// The --hidden switch joins after exec_line has quoted the program, as a separate plain word, and
// before the key-file escaping that covers the whole value.
std::string autostart_entry_text(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Velmora\n"
         "Comment=Start Velmora in the tray\n"
         "Exec=" +
         keyfile_escape(exec_line(program, {}) + " --hidden") +
         "\n"
         "Icon=velmora\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// The snippet has no final line break. If lib/node_modules does not exist yet, the write test
// falls back to lib, where it would be created. An empty prefix goes to the ~/.local branch, as
// otherwise /lib and /bin would be tested. $HOME and $prefix stay in double quotes because they
// are expanded when the script runs.
std::string npm_install_script(std::string_view package, std::string_view display_name) {
  const std::string pkg = sh_quote(package);
  return "if ! command -v npm >/dev/null 2>&1; then\n"
         "  echo " +
         sh_quote("npm was not found, so " + std::string(display_name) + " cannot be installed.") +
         "\n"
         "  echo 'Install Node.js and npm first (Debian and Ubuntu: sudo apt install nodejs npm), then try again.'\n"
         "else\n"
         "  prefix=\"$(npm prefix -g 2>/dev/null)\"\n"
         "  modules=\"$prefix/lib/node_modules\"\n"
         "  [ -e \"$modules\" ] || modules=\"$prefix/lib\"\n"
         // Debian's npm installs globally under /usr, which only root may write.
         "  if [ -n \"$prefix\" ] && [ -w \"$modules\" ] && [ -w \"$prefix/bin\" ]; then\n"
         "    npm install -g " +
         pkg +
         "\n"
         "  else\n"
         "    echo \"npm's global folder ($prefix) is not writable; installing into ~/.local instead.\"\n"
         "    npm install -g --prefix \"$HOME/.local\" " +
         pkg +
         "\n"
         "  fi\n"
         "fi";
}

}  // namespace velmora::platform::linux_text
