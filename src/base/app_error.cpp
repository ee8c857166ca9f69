/*
 * Gives errors their English text, stable code and inserted values. Errors from the fixed
 * factories leave code_ empty and keep their values in a_ and b_, so code() and params() work them
 * out from the kind. Errors built from a table row carry their own code and values, with the
 * composed text in a_.
 */
#include "base/app_error.h"

#include <cstring>

namespace velmora {

std::string os_error_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

AppError AppError::coded(Err e, std::vector<std::string> values) {
  const ErrorText& row = error_text(e);
  // The English text is composed here only, from the row and the values.
  std::string text;
  const std::string_view english = row.english;
  // A single pass over the row's text, so braces inside a value are not expanded: "{0} failed:
  // {1}" with "{1}" and "x" gives "{1} failed: x".
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (english[i] == '{' && i + 2 < english.size() && english[i + 1] >= '0' && english[i + 1] <= '9' && english[i + 2] == '}') {
      const auto n = static_cast<std::size_t>(english[i + 1] - '0');
      if (n < values.size()) text += values[n];
      i += 2;
      continue;
    }
    text += english[i];
  }
  AppError out{row.kind, std::move(text), {}};
  out.code_ = std::string(row.code);
  out.params_ = std::move(values);
  return out;
}

// Row errors of kind Io or Serialization get the prefix too: NoTerminal reads "io error: no
// terminal emulator found (set $TERMINAL)".
std::string AppError::message() const {
  switch (kind_) {
    case Kind::ProfileNotFound:
      return "profile not found";
    case Kind::DuplicateName:
      return "a profile named '" + a_ + "' already exists";
    case Kind::EmptyName:
      return "profile name cannot be empty";
    case Kind::AppNotInstalled:
      return "could not locate " + a_ + " on this system. install the official app.";
    case Kind::CommandNotFound:
      return "could not find the `" + a_ + "` command on PATH. install it with: " + b_;
    case Kind::Io:
      return "io error: " + a_;
    case Kind::Serialization:
      return "serialization error: " + a_;
    default:
      return a_;
  }
}

std::string AppError::code() const {
  // The row's code comes before the kind's, so LockHeld reports "lock-held" rather than "io".
  if (!code_.empty()) return code_;
  switch (kind_) {
    case Kind::ProfileNotFound:
      return "profile-not-found";
    case Kind::DuplicateName:
      return "duplicate-name";
    case Kind::EmptyName:
      return "empty-name";
    case Kind::AppNotInstalled:
      return "app-not-installed";
    case Kind::CommandNotFound:
      return "command-not-found";
    case Kind::Io:
      return "io";
    case Kind::Serialization:
      return "serialization";
    default:
      return code_;
  }
  return code_;
}

std::vector<std::string> AppError::params() const {
  // Tests code_, not params_, because a row may take no values: LauncherNoCommand would otherwise
  // fall to the Io case and return its whole sentence as a value.
  if (!code_.empty()) return params_;
  switch (kind_) {
    case Kind::ProfileNotFound:
    case Kind::EmptyName:
      return {};
    case Kind::DuplicateName:
    case Kind::AppNotInstalled:
    case Kind::Io:
    case Kind::Serialization:
      return {a_};
    case Kind::CommandNotFound:
      return {a_, b_};
    default:
      return params_;
  }
}

}  // namespace velmora
