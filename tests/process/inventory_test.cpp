// Process inventory as tables: the switch extraction and the profile matching.
#include "process/inventory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Runs the switch extraction, the process matching and the application signature on literal
// command lines, without starting a process. The tests build on one another: a process counts as
// an instance when its own program carries the signature and its switch value names the folder, or
// when it descends from such a process. The listings are therefore small process trees of pid,
// parent pid and command line, and pids() reduces a match to the numbers that the tables compare.
TEST(UserDataDirOf, Table) {
  struct Case {
    std::string line;
    std::optional<std::string> value;
  };
  // An unquoted value runs up to a space followed by two dashes, so "/p/with space --flag" gives
  // "/p/with space", while "/a--b --c" keeps its inner dashes and gives "/a--b". A tab before the
  // dashes does not end it. Surrounding blanks, including a non-breaking space, and surrounding
  // quotes are removed, even when nested. The first switch wins, its name is case-sensitive, and a
  // value with nothing left counts as no value.
  const Case cases[] = {
      {"/opt/Claude/claude --user-data-dir=/p/a", "/p/a"},
      {"claude --user-data-dir=\"/p/with space\" --flag", "/p/with space"},
      {"claude --user-data-dir=/p/with space --flag", "/p/with space"},
      {"claude --user-data-dir='/p/single q' --x", "/p/single q"},
      {"claude --user-data-dir=   ", std::nullopt},
      {"claude --user-data-dir=", std::nullopt},
      {"claude --user-data-dir=\"/p/unterminated --x", "/p/unterminated --x"},
      {"claude --user-data-dir=/first --user-data-dir=/second", "/first"},
      {"claude --user-data-dir=  /leading/space", "/leading/space"},
      {"claude --USER-DATA-DIR=/upper", std::nullopt},
      {"claude --user-data-dir=/trailing/space  ", "/trailing/space"},
      {"claude --user-data-dir=/p\t--tab-is-not-a-break", "/p\t--tab-is-not-a-break"},
      {"claude --user-data-dir=\xc2\xa0/nbsp/lead", "/nbsp/lead"},
      {"claude --user-data-dir=\"'/mixed quotes'\"", "/mixed quotes"},
      {"claude --user-data-dir=/p/\"quoted-end\"\"", "/p/\"quoted-end"},
      {"claude --user-data-dir=\"\"", std::nullopt},
      {"claude --user-data-dir=/a--b --c", "/a--b"},
      {"no switch at all", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(user_data_dir_of(c.line), c.value) << c.line;
}

// Keeps the order of the records, so the comparisons below also require that matches come back in
// listing order.
std::vector<std::uint32_t> pids(const std::vector<ProcessRecord>& records) {
  std::vector<std::uint32_t> out;
  for (const auto& r : records) out.push_back(r.pid);
  return out;
}

TEST(MatchProfileProcesses, Table) {
  const std::string dir = "/home/u/.config/Velmora/Profiles/claude/0f8fad5b";
  // For Claude, 10 matches by its switch, 11 through 10, and 12 through 11. Pid 13 is a child of
  // 10 but lacks the signature, so it is left out, and 14 is lost with it because its parent did
  // not match. Pid 21 shows that the case of the program path and a trailing slash do not matter.
  const std::vector<ProcessRecord> listing = {
      {10, 1, "/opt/Claude/claude --user-data-dir=" + dir},             // direct
      {11, 10, "/opt/Claude/claude --type=renderer"},                   // child without switch
      {12, 11, "/opt/Claude/claude --type=gpu"},                        // grandchild through an app process
      {13, 10, "/usr/bin/helper --no-signature"},                       // child without the signature
      {14, 13, "/opt/Claude/claude --type=utility"},                    // chain through a foreign process
      {20, 1, "/OPT/CLAUDE/CLAUDE --user-data-dir=" + dir + "-other"},  // a folder that only begins the same
      {21, 1, "/OPT/CLAUDE/CLAUDE --user-data-dir=" + dir + "/"},       // upper case signature, trailing slash
      {30, 1, "/usr/bin/vim " + dir + "/Preferences"},                  // names the folder, is not the app
      {31, 1, "/usr/bin/du -s " + dir},                                 // likewise
      {40, 1, "/opt/Codex/codex --user-data-dir=" + dir},               // another application
      {50, 1, "/opt/Claude/claude --user-data-dir=/elsewhere"},         // other profile
  };
  struct Case {
    std::string data_dir;
    AppKind kind;
    std::vector<std::uint32_t> expected;
  };
  // The kind matters as much as the folder: the same folder gives only pid 40 for Codex and
  // nothing for the two command-line kinds. An empty folder matches nothing instead of everything.
  const Case cases[] = {
      {dir, AppKind::Claude, {10, 11, 12, 21}},    {dir, AppKind::ClaudeCli, {}}, {dir, AppKind::CodexCli, {}}, {dir, AppKind::Codex, {40}},
      {"/nothing/runs/here", AppKind::Claude, {}}, {"", AppKind::Claude, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pids(match_profile_processes(listing, c.data_dir, c.kind)), c.expected) << c.data_dir;
}

TEST(MatchProfileProcesses, SignatureOutsideTheProfilePathAndVarAliases) {
  // The kind folder "claude" inside the path does not make a process the application.
  const std::vector<ProcessRecord> listing = {
      {5, 1, "/usr/bin/tail -f /private/var/folders/x/Velmora/Profiles/claude/id/log"},
      {6, 1, "/Applications/Claude.app/Contents/MacOS/Claude --user-data-dir=/var/folders/x/Velmora/Profiles/claude/id"},
      {7, 6, "/Applications/Claude.app/Contents/MacOS/Claude Helper"},
  };
  // Both spellings of the folder must find pid 6, whose switch uses the short /var form, and pid
  // 7, which has no switch and is reached through its parent.
  EXPECT_EQ(pids(match_profile_processes(listing, "/private/var/folders/x/Velmora/Profiles/claude/id", AppKind::Claude)),
            (std::vector<std::uint32_t>{6, 7}));
  EXPECT_EQ(pids(match_profile_processes(listing, "/var/folders/x/Velmora/Profiles/claude/id", AppKind::Claude)),
            (std::vector<std::uint32_t>{6, 7}));
}

TEST(MatchProfileProcesses, AFolderMatchesOnlyTheSwitchThatNamesItExactly) {
  // A hand-edited dataDir may be a broad folder that holds other applications' folders or
  // files other programs are given.
  const std::vector<ProcessRecord> listing = {
      {10, 1, "/opt/Claude/claude --user-data-dir=/home/u/.config/Claude"},  // the official app
      {11, 10, "/opt/Claude/claude --type=renderer"},
      {20, 1, "/usr/bin/claude --open /usr/share/doc/readme"},  // unrelated use of the program
      {30, 1, "/opt/Claude/claude --user-data-dir=/srv/p --log=/home/u/.config/log"},
  };
  struct Case {
    const char* data_dir;
    std::vector<std::uint32_t> expected;
  };
  // The comparison works on whole, normalized paths, so "/home/u/.config/./Claude" equals the
  // switch value but the parent "/home/u/.config" does not. A path given to another option, such
  // as --open or --log, never counts, which is why 30 matches only "/srv/p".
  const Case cases[] = {
      {"/home/u/.config", {}},
      {"/usr/share", {}},
      {"/usr/share/doc", {}},
      {"/home/u/.config/Claude", {10, 11}},
      {"/home/u/.config/Claude/", {10, 11}},
      {"/home/u/.config/./Claude", {10, 11}},
      {"/srv/p", {30}},
      {"/srv", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pids(match_profile_processes(listing, c.data_dir, AppKind::Claude)), c.expected) << c.data_dir;
}

// The command-line kinds have no signature to look for, in line with the empty matches they give
// in the table above.
TEST(AppSignature, DesktopKindsOnly) {
  EXPECT_EQ(app_signature(AppKind::Claude), "claude");
  EXPECT_EQ(app_signature(AppKind::Codex), "codex");
  EXPECT_EQ(app_signature(AppKind::ClaudeCli), std::nullopt);
  EXPECT_EQ(app_signature(AppKind::CodexCli), std::nullopt);
}

}  // namespace
}  // namespace velmora
