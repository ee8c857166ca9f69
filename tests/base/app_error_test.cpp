// Failures: the English text callers match on, the code and values the page words.
#include "base/app_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Values = std::vector<std::string>;

// Pins what callers and the page may rely on in an AppError: its English message, kind, code and
// values. The first test builds errors through the named factories and through AppError::of, then
// compares those four parts with literals. The second follows one row of the Io kind through
// about, which adds context. The last walks kErrorTexts itself, so a row with no case in the table
// still has its code and text checked for form.
TEST(AppError, EachFailureKeepsItsEnglishTextAndCarriesItsCodeAndValues) {
  struct Case {
    AppError error;
    // Kind and code are checked apart because one kind spans several codes: Update covers both
    // update-too-large and update-unreachable.
    AppError::Kind kind;
    std::string message;
    std::string code;
    // The values in the order the arguments were given. An errno error with context carries a
    // single value: the path, the system's text and the number arrive joined, without the "io
    // error: " prefix that the message has.
    Values params;
  };
  const Case cases[] = {
      {AppError::profile_not_found(), AppError::Kind::ProfileNotFound, "profile not found", "profile-not-found", {}},
      {AppError::duplicate_name("Work"),
       AppError::Kind::DuplicateName,
       "a profile named 'Work' already exists",
       "duplicate-name",
       {"Work"}},
      {AppError::io_errno(ENOENT).about("/p/x"),
       AppError::Kind::Io,
       "io error: /p/x: No such file or directory (os error 2)",
       "io",
       {"/p/x: No such file or directory (os error 2)"}},
      {AppError::of<Err::NotAFolder>("/home/u/notes.txt"),
       AppError::Kind::InvalidInput,
       "/home/u/notes.txt is not a folder",
       "not-a-folder",
       {"/home/u/notes.txt"}},
      {AppError::of<Err::StillRunning>("Work", "4242", "/usr/bin/tail"),
       AppError::Kind::Busy,
       "Work is still running (process 4242, /usr/bin/tail). Stop it first.",
       "busy",
       {"Work", "4242", "/usr/bin/tail"}},
      {AppError::of<Err::DataFolderRefused>("/home/u", "Work", "it is the home folder"),
       AppError::Kind::Refused,
       "cannot use the data folder '/home/u' of Work: it is the home folder",
       "data-folder-refused",
       {"/home/u", "Work", "it is the home folder"}},
      {AppError::of<Err::ImportCancelled>(), AppError::Kind::Cancelled, "import cancelled", "import-cancelled", {}},
      {AppError::of<Err::UnknownShell>("tcsh"),
       AppError::Kind::Unsupported,
       "no environment lines for \"tcsh\"; choose bash, zsh, fish or powershell",
       "unknown-shell",
       {"tcsh"}},
      // Values in another order than the text's, and a value the English text leaves out.
      {AppError::of<Err::UpdateTooLarge>("64 MiB", "update"),
       AppError::Kind::Update,
       "the update is larger than the 64 MiB limit",
       "update-too-large",
       {"64 MiB", "update"}},
      {AppError::of<Err::UpdateUnreachable>("dns", "Could not resolve host: x"),
       AppError::Kind::Update,
       "could not reach the update server: Could not resolve host: x",
       "update-unreachable",
       {"dns", "Could not resolve host: x"}},
      // Two rows of one code, each with its own English text.
      {AppError::of<Err::UpdateSignatureMissing>(), AppError::Kind::Update, "the update has no signature", "update-signature-missing", {}},
      {AppError::of<Err::UpdateSignatureMissingFor>("linux-x86_64"),
       AppError::Kind::Update,
       "the update for linux-x86_64 has no signature",
       "update-signature-missing",
       {"linux-x86_64"}},
      {AppError::of<Err::InvalidArguments>("stop_profile", "id", "command stop_profile missing required key id"),
       AppError::Kind::InvalidInput,
       "invalid args `id` for command `stop_profile`: command stop_profile missing required key id",
       "invalid-arguments",
       {"stop_profile", "id", "command stop_profile missing required key id"}},
      {AppError::of<Err::TaskFailed>("purge", "disk vanished"),
       AppError::Kind::Message,
       "purge failed: disk vanished",
       "task-failed",
       {"purge", "disk vanished"}},
      // A value that itself looks like a marker goes in as it is.
      {AppError::of<Err::FolderMissing>("/tmp/{1}"), AppError::Kind::NotFound, "/tmp/{1} does not exist", "folder-missing", {"/tmp/{1}"}},
  };
  // The checks are EXPECTs, so one wrong case does not hide the rest. The message is streamed to
  // show which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.kind(), c.kind) << c.message;
    EXPECT_EQ(c.error.code(), c.code) << c.message;
    EXPECT_EQ(c.error.params(), c.params) << c.message;
  }
}

// A row of the Io kind reads like every Io failure, and keeps its code when put in context.
TEST(AppError, AnIoRowKeepsTheIoWordingAndItsCode) {
  // This row takes no values and names no errno, yet its message must still open with "io error: "
  // because that wording follows from the kind.
  const AppError e = AppError::of<Err::NoTerminal>();
  EXPECT_EQ(e.kind(), AppError::Kind::Io);
  EXPECT_EQ(e.message(), "io error: no terminal emulator found (set $TERMINAL)");
  // The detail is the message without the kind's prefix.
  EXPECT_EQ(e.detail(), "no terminal emulator found (set $TERMINAL)");
  // The context goes between the prefix and the detail. Putting it in front of the whole message
  // would give "launch: io error: ..." instead.
  EXPECT_EQ(e.about("launch").message(), "io error: launch: no terminal emulator found (set $TERMINAL)");
  // e is const, so this call starts again from the plain error and the context of the line above
  // does not pile up.
  EXPECT_EQ(e.about("launch").code(), "no-terminal");
}

// Every row has a code of the page's form; a text's values are counted by its markers.
TEST(AppError, EveryRowHasACodeAndItsTextCountsItsValues) {
  // A set, because rows may share a code, as the two update-signature-missing rows do. Its views
  // point at the table's own text, which is why the loop takes rows by reference.
  std::set<std::string_view> names;
  for (const ErrorText& row : kErrorTexts) {
    EXPECT_FALSE(row.code.empty()) << row.english;
    // An empty code would pass this search, since nothing in it is out of place, so emptiness has
    // its own check above.
    EXPECT_EQ(row.code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string_view::npos) << row.code;
    EXPECT_FALSE(row.english.empty()) << row.code;
    names.insert(row.code);
  }
  // A floor on distinct codes. With an empty or badly cut table the loop would check little or
  // nothing and the test would still pass.
  EXPECT_GT(names.size(), 50u);
  EXPECT_EQ(value_count("no values"), 0u);
  EXPECT_EQ(value_count("the {1} is larger than the {0} limit"), 2u);
  // A lone {1} counts as two values: position 0 is still passed even though the text leaves it
  // out. UpdateUnreachable depends on this, with "dns" at 0 and the curl-style reason at 1.
  EXPECT_EQ(value_count("could not reach the update server: {1}"), 2u);
}

}  // namespace
}  // namespace velmora
