#pragma once
// From argument vectors to the single command line a Windows process receives.
//
// Ordinary programs split their command line with the MSVC runtime / CommandLineToArgvW
// rules, so `command_line` quotes for those. cmd.exe does not use them: after /C or /K it
// takes the rest of the line as one command text, so console vectors go through
// `console_command_line` instead.
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace velmora::win {

// A program and its arguments, before they are joined into a command line.
struct Invocation {
  std::string program;
  std::vector<std::string> args;
  friend bool operator==(const Invocation&, const Invocation&) = default;
};

// One argument written so that CommandLineToArgvW reads it back unchanged: left bare when
// it is non-empty and holds no space, tab, newline, vertical tab or double quote (unless
// `always_quote`); otherwise wrapped in double quotes, each inner quote written as \" and
// the backslashes that precede a quote (or the closing quote) doubled.
[[nodiscard]] std::string quote_argument(std::string_view arg, bool always_quote = false);

// The program (quoted when it is empty or holds a space or tab) and each argument quoted
// as above, separated by single spaces. Fails on a NUL in any value, and on a program
// path holding a double quote: the program name has no escape, and Windows paths cannot
// hold one anyway.
[[nodiscard]] Result<std::string> command_line(const Invocation& inv);

// `text` with every character that cmd.exe treats as syntax outside quotes made literal
// by a caret: ^ & | < > ( ) " % !. cmd drops the carets and keeps the characters; a %
// is then always followed by another caret before any later %, so no "%NAME%" it could
// form names a defined variable (names ending in "^" are never defined in practice).
[[nodiscard]] std::string cmd_literal(std::string_view text);

// Command line for the console vectors (`console_invocation`):
// cmd.exe /C start "" cmd.exe /K TEXT. Everything but the last argument is written as by
// `command_line`; the last argument, the text for the inner interpreter, goes through
// two interpreters and so is written as ^" + cmd_literal(TEXT) + ^".
//  - The outer cmd (/C) sees only escaped characters in that tail: nothing in TEXT can
//    end its `start` command, redirect it or expand a variable there. It removes the
//    carets and `start` hands the inner cmd.exe the parameters  /K "TEXT".
//  - The inner cmd (/K) finds a quote as the first character after the switch and, as
//    it always does in that case, removes it and the last quote of the line; TEXT is
//    then what it runs, exactly as composed.
// Fails on NUL, carriage return or line feed in any argument (cmd ends a command there).
[[nodiscard]] Result<std::string> console_command_line(const Invocation& inv);

}  // namespace velmora::win
