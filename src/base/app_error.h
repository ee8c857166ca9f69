#pragma once
#include "base/error_texts.h"
#include "base/expected.h"
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace velmora {

// The operating system's text for an error number plus the number: "No such file or
// directory (os error 2)". The one place that words OS failures.
[[nodiscard]] std::string os_error_text(int err);

// The failures of base/error_texts.h by name.
enum class Err {
#define VELMORA_ERROR_NAME(name, code, kind, text) name,
  VELMORA_ERROR_TEXTS(VELMORA_ERROR_NAME)
#undef VELMORA_ERROR_NAME
};

// The one error type of the back-end; message() is the English text velmoractl prints and
// callers match on, code() and params() what the page words in the user's language.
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
    // The kinds below come from the rows of base/error_texts.h; the kind says what sort of
    // failure it is, so that callers decide by it rather than by the words.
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
  // A failure of the table in base/error_texts.h, with its values in the order its text
  // numbers them: AppError::of<Err::NotAFolder>(path). The row gives the kind, the code and
  // the English text; a count of values other than the text's does not compile.
  template <Err E, class... Values>
  static AppError of(Values&&... values);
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
  // The stable name of the failure ("profile-not-found", "io", "not-a-folder", ...) and the
  // values its text inserts, in order. The message text stays what it always was: callers
  // that match on it keep working.
  [[nodiscard]] std::string code() const;
  [[nodiscard]] std::vector<std::string> params() const;

 private:
  // Composes the row's English text from the values; of() has checked their count.
  static AppError coded(Err e, std::vector<std::string> values);
  AppError(Kind k, std::string a, std::string b) : kind_(k), a_(std::move(a)), b_(std::move(b)) {}
  Kind kind_;
  std::string a_;
  std::string b_;
  std::string code_;
  std::vector<std::string> params_;
};

// One row of base/error_texts.h.
struct ErrorText {
  std::string_view code;
  AppError::Kind kind;
  std::string_view english;
};

inline constexpr std::array kErrorTexts = {
#define VELMORA_ERROR_ROW(name, code, kind, text) ErrorText{code, AppError::Kind::kind, text},
    VELMORA_ERROR_TEXTS(VELMORA_ERROR_ROW)
#undef VELMORA_ERROR_ROW
};

[[nodiscard]] constexpr const ErrorText& error_text(Err e) { return kErrorTexts[static_cast<std::size_t>(e)]; }

// How many values a text takes: one more than the highest "{N}" in it.
[[nodiscard]] constexpr std::size_t value_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}')
      n = std::max<std::size_t>(n, text[i + 1] - '0' + 1);
  return n;
}

template <Err E, class... Values>
AppError AppError::of(Values&&... values) {
  static_assert(sizeof...(Values) == value_count(error_text(E).english), "one value for each {N} of the row's text");
  return coded(E, std::vector<std::string>{std::string(std::forward<Values>(values))...});
}

template <class T>
using Result = Expected<T, AppError>;
using Status = Expected<void, AppError>;

inline Unexpected<AppError> fail(AppError e) { return Unexpected<AppError>(std::move(e)); }

}  // namespace velmora
