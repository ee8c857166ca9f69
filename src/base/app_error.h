#pragma once
#include "base/expected.h"
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace velmora {

// The operating system's text for an error number plus the number: "No such file or
// directory (os error 2)". The one place that words OS failures.
[[nodiscard]] std::string os_error_text(int err);

// The one error type of the back-end; message() is exactly what the page shows.
class [[nodiscard]] AppError {
 public:
  enum class Kind {
    ProfileNotFound,
    DuplicateName,
    EmptyName,
    AppNotInstalled,
    CommandNotFound,
    Io,
    Serialization,
    // The kinds below carry their whole text; the kind says what sort of failure it is, so
    // that callers and the page decide by it rather than by the words.
    InvalidInput,  // the caller's value cannot be used as given (a relative path, no name)
    NotFound,      // nothing matches what was named (other than a profile id)
    Busy,          // the profile or the program is in use: stop it or wait, then retry
    Refused,       // a guard declined a harmful or unsafe request
    Unsupported,   // this system or kind has no such feature
    Cancelled,     // the caller cancelled the work
    Update,        // checking for, fetching, verifying or installing an update
    Message        // anything else (a failed task, an unexpected state)
  };

  static AppError profile_not_found() { return {Kind::ProfileNotFound, {}, {}}; }
  static AppError duplicate_name(std::string name) { return {Kind::DuplicateName, std::move(name), {}}; }
  static AppError empty_name() { return {Kind::EmptyName, {}, {}}; }
  static AppError app_not_installed(std::string display_name) { return {Kind::AppNotInstalled, std::move(display_name), {}}; }
  static AppError command_not_found(std::string command, std::string install) {
    return {Kind::CommandNotFound, std::move(command), std::move(install)};
  }
  // `what` is the operating system's description of the failure.
  static AppError io(std::string what) { return {Kind::Io, std::move(what), {}}; }
  // "<OS text> (os error N)" for an errno value or an error code.
  static AppError io_errno(int err) { return io(os_error_text(err)); }
  static AppError io_code(const std::error_code& ec) { return io(os_error_text(ec.value())); }
  static AppError serialization(std::string what) { return {Kind::Serialization, std::move(what), {}}; }
  static AppError invalid_input(std::string text) { return {Kind::InvalidInput, std::move(text), {}}; }
  static AppError not_found(std::string text) { return {Kind::NotFound, std::move(text), {}}; }
  static AppError busy(std::string text) { return {Kind::Busy, std::move(text), {}}; }
  static AppError refused(std::string text) { return {Kind::Refused, std::move(text), {}}; }
  static AppError unsupported(std::string text) { return {Kind::Unsupported, std::move(text), {}}; }
  static AppError cancelled(std::string text) { return {Kind::Cancelled, std::move(text), {}}; }
  // An update failure; `code` names a failure the page words itself ("update-timeout"),
  // with the values its text inserts.
  static AppError update(std::string text, std::string code = {}, std::vector<std::string> params = {}) {
    AppError e{Kind::Update, std::move(text), {}};
    e.code_ = std::move(code);
    e.params_ = std::move(params);
    return e;
  }
  static AppError message(std::string text) { return {Kind::Message, std::move(text), {}}; }
  // The same failure (kind and text unchanged) with a code of its own that the page words
  // ("no-terminal" for an Io failure that is really a missing program), and its values.
  [[nodiscard]] AppError with_code(std::string code, std::vector<std::string> params = {}) const {
    AppError e = *this;
    e.code_ = std::move(code);
    e.params_ = std::move(params);
    return e;
  }
  [[nodiscard]] Kind kind() const { return kind_; }
  // An Io error with the file or folder it is about in front ("<subject>: <OS text>"); other
  // kinds as they are.
  [[nodiscard]] AppError about(std::string_view subject) const {
    if (kind_ != Kind::Io) return *this;
    AppError e = *this;
    e.a_ = std::string(subject) + ": " + a_;
    return e;
  }
  [[nodiscard]] std::string message() const;
  // The failure without its kind's wording: an Io error's system text, a Serialization
  // error's reason; message() for every other kind. For texts that quote a failure inside
  // their own words ("powershell launch: <system text>").
  [[nodiscard]] std::string detail() const { return kind_ == Kind::Io || kind_ == Kind::Serialization ? a_ : message(); }
  // The stable name of the failure ("profile-not-found", "io", ...) and the values its text
  // inserts, in order; empty for a free-form message without a code. The message text stays
  // what it always was: callers that match on it keep working.
  [[nodiscard]] std::string code() const;
  [[nodiscard]] std::vector<std::string> params() const;

 private:
  AppError(Kind k, std::string a, std::string b) : kind_(k), a_(std::move(a)), b_(std::move(b)) {}
  Kind kind_;
  std::string a_;
  std::string b_;
  std::string code_;
  std::vector<std::string> params_;
};

template <class T>
using Result = Expected<T, AppError>;
using Status = Expected<void, AppError>;

inline Unexpected<AppError> fail(AppError e) { return Unexpected<AppError>(std::move(e)); }

}  // namespace velmora
