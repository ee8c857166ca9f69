/*
 * Joins a program and its argument vector into one Windows command line, in two dialects. Both
 * share the program token and the quoting of ordinary arguments; the console form differs in its
 * last argument, which gets carets for cmd.exe instead of backslash escapes. Unusable values end
 * the build with an error, so a caller never receives a partial line.
 */
#include "platform/windows/command_line_text.h"

namespace velmora::win {

namespace {

bool needs_quotes(std::string_view arg) { return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos; }

Status check_no_nul(std::string_view value) {
  if (value.find('\0') != std::string_view::npos) {
    return fail(AppError::of<Err::CommandLineNul>());
  }
  return {};
}

Result<std::string> program_token(std::string_view program) {
  if (auto ok = check_no_nul(program); !ok) return fail(ok.error());
  if (program.find('"') != std::string_view::npos) {
    return fail(AppError::of<Err::ProgramPathQuote>(program));
  }
  if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
    // Backslashes stay single even before the closing quote, because the program name is read
    // without escapes.
    return "\"" + std::string(program) + "\"";
  }
  return std::string(program);
}

}  // namespace

std::string quote_argument(std::string_view arg, bool always_quote) {
  if (!always_quote && !needs_quotes(arg)) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // 2n+1 backslashes and the quote read back as n backslashes and a literal quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote, 2n backslashes read back as n.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

Result<std::string> command_line(const Invocation& inv) {
  auto out = program_token(inv.program);
  if (!out) return out;
  for (const auto& arg : inv.args) {
    if (auto ok = check_no_nul(arg); !ok) return fail(ok.error());
    *out += ' ';
    *out += quote_argument(arg);
  }
  return out;
}

std::string cmd_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    switch (c) {
      case '^':
      case '&':
      case '|':
      case '<':
      case '>':
      case '(':
      case ')':
      case '"':
      case '%':
      case '!':
        out += '^';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

Result<std::string> console_command_line(const Invocation& inv) {
  if (inv.args.empty()) return fail(AppError::of<Err::ConsoleCommandEmpty>());
  for (const auto& arg : inv.args) {
    // The explicit length 3 keeps the leading NUL in the search set; a plain literal would end
    // there.
    if (arg.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
      return fail(AppError::of<Err::ConsoleCommandLineBreak>());
    }
  }
  auto out = program_token(inv.program);
  if (!out) return out;
  // The empty check above guarantees a last argument, which this loop leaves for cmd_literal.
  for (std::size_t i = 0; i + 1 < inv.args.size(); ++i) {
    *out += ' ';
    *out += quote_argument(inv.args[i]);
  }
  *out += " ^\"";
  *out += cmd_literal(inv.args.back());
  *out += "^\"";
  return out;
}

}  // namespace velmora::win
