#pragma once
// Test-side models of how Windows programs read a command line, written from the
// documented rules rather than from the code under test:
//  - CommandLineToArgvW (what MSVC-built programs such as taskkill or Chromium use);
//  - cmd.exe reading the text after /C or /K: "%NAME%" expansion for defined names only
//    (others stay as typed, as on an interactive line), then quotes, carets and the
//    operators that end or redirect a command.
// The tests run generated command lines through them to see what each program would run.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::win::test {

inline std::vector<std::string> command_line_to_argv(std::string_view s) {
  std::vector<std::string> argv;
  std::size_t i = 0;
  // The program name: up to the closing quote, or up to white space; no escapes.
  std::string prog;
  if (i < s.size() && s[i] == '"') {
    ++i;
    while (i < s.size() && s[i] != '"') prog += s[i++];
    if (i < s.size()) ++i;
  } else {
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') prog += s[i++];
  }
  argv.push_back(prog);
  for (;;) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '\\') {
        std::size_t n = 0;
        while (i < s.size() && s[i] == '\\') ++n, ++i;
        if (i < s.size() && s[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (c == '"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if ((c == ' ' || c == '\t') && !quoted) {
        break;
      } else {
        arg += c;
        ++i;
      }
    }
    argv.push_back(arg);
  }
  return argv;
}

using Env = std::map<std::string, std::string>;  // upper-case names

// Percent expansion on an interactive command line: a "%" pairs with the next "%"; a
// defined name is replaced, an undefined one stays and the closing "%" may open a new pair.
inline std::string cmd_expand(std::string_view s, const Env& env) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '%') {
      const std::size_t j = s.find('%', i + 1);
      if (j != std::string_view::npos && j > i + 1) {
        std::string name(s.substr(i + 1, j - i - 1));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        if (const auto it = env.find(name); it != env.end()) {
          out += it->second;
          i = j + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return out;
}

struct CmdParse {
  std::vector<std::string> commands;   // text of each command, carets removed, quotes kept, trimmed
  std::vector<std::string> operators;  // what separated them: & && | || < > ( ) or "LF"
};

inline std::string trim_spaces(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Quotes toggle (and stay); outside quotes a caret makes the next character literal and
// disappears, and & | < > ( ) or a line feed are syntax.
inline CmdParse cmd_parse(std::string_view s) {
  CmdParse r;
  std::string cur;
  bool quoted = false;
  auto cut = [&](std::string op) {
    r.commands.push_back(trim_spaces(cur));
    r.operators.push_back(std::move(op));
    cur.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      quoted = !quoted;
      cur += c;
    } else if (quoted) {
      if (c == '\n')
        cut("LF");
      else
        cur += c;
    } else if (c == '^') {
      if (i + 1 < s.size()) cur += s[++i];
    } else if (c == '&' || c == '|') {
      if (i + 1 < s.size() && s[i + 1] == c) {
        cut(std::string(2, c));
        ++i;
      } else {
        cut(std::string(1, c));
      }
    } else if (c == '<' || c == '>' || c == '(' || c == ')') {
      cut(std::string(1, c));
    } else if (c == '\n') {
      cut("LF");
    } else {
      cur += c;
    }
  }
  r.commands.push_back(trim_spaces(cur));
  return r;
}

// cmd /C or /K: when the text after the switch starts with a quote (and is not the lone
// quoted program name case, which needs exactly two quotes and no special characters),
// the first quote and the last quote of the line are removed.
inline std::string cmd_strip_switch_quotes(std::string s) {
  if (s.empty() || s.front() != '"') return s;
  s.erase(0, 1);
  const auto last = s.rfind('"');
  if (last != std::string::npos) s.erase(last, 1);
  return s;
}

inline CmdParse cmd_run_text(std::string_view text_after_switch, const Env& env) {
  return cmd_parse(cmd_expand(cmd_strip_switch_quotes(std::string(text_after_switch)), env));
}

// What a console command line does: the outer cmd.exe /C runs `start "" cmd.exe /K ...`,
// whose parameters become the inner interpreter's command line. `outer` is the outer
// parse; `inner` the inner one (empty when the outer did not run exactly that start).
struct ConsoleRun {
  CmdParse outer;
  CmdParse inner;
  bool started = false;
};

inline ConsoleRun run_console_command_line(std::string_view line, const Env& env) {
  ConsoleRun run;
  constexpr std::string_view kOuter = "cmd.exe /C ";
  if (!line.starts_with(kOuter)) return run;
  run.outer = cmd_run_text(line.substr(kOuter.size()), env);
  constexpr std::string_view kStart = "start \"\" cmd.exe /K ";
  if (run.outer.commands.size() != 1 || !run.outer.commands[0].starts_with(kStart)) return run;
  run.started = true;
  run.inner = cmd_run_text(std::string_view(run.outer.commands[0]).substr(kStart.size()), env);
  return run;
}

// Variables a hostile text might try to reach; X would inject a command if expanded.
inline const Env& hostile_env() {
  static const Env env{{"PATH", "C:\\Windows"}, {"X", "\" & calc & \""}, {"USERNAME", "me"}};
  return env;
}

}  // namespace velmora::win::test
