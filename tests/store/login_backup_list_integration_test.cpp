// Finding, matching and deleting a profile's login backups on real folders.
#include "store/login_backup.h"

#include <gtest/gtest.h>

#include "support/data_dirs.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"
#include "platform/env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Written in lower case because to_string gives lower case, and the names below are built from it.
// The parse table holds the same id in upper case as a name that must be refused.
const Uuid kId = *parse_uuid("0f8fad5b-d9cb-469f-a165-70867728950e");
const Uuid kOther = *parse_uuid("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// Only the id and one hyphen are added here, so rest carries the time stamp and any suffix:
// named(kId, "20250307-094105-2") ends in "-20250307-094105-2".
std::string named(const Uuid& id, const std::string& rest) { return to_string(id) + "-" + rest; }

// Every accepted row carries the same stamp, so one expected time serves them all. The suffix of a
// refused row is a filler that is not compared. A name without a suffix counts as suffix 1, which
// is why numbered names start at 2.
TEST(LoginBackupName, OnlyTheProfilesOwnNamesParse) {
  // Built as local time because the stamp in a backup name is local. A UTC time here would fail on
  // any machine whose zone has an offset.
  const auto at = *platform::local_time_point(2025, 3, 7, 9, 41, 5);
  const struct {
    std::string name;
    bool ok;
    unsigned suffix;
  } cases[] = {
      {named(kId, "20250307-094105"), true, 1},
      {named(kId, "20250307-094105-2"), true, 2},
      {named(kId, "20250307-094105-13"), true, 13},
      {named(kId, "20250307-094105-1"), false, 0},   // the first has no suffix
      {named(kId, "20250307-094105-02"), false, 0},  // no padding
      {named(kId, "20250307-094105-"), false, 0},
      {named(kId, "20250307-094105-x"), false, 0},
      {named(kId, "20250307-094105.bak"), false, 0},
      {named(kId, "20250307094105"), false, 0},
      {named(kId, "20251307-094105"), false, 0},  // month 13
      {named(kId, "20250431-094105"), false, 0},  // 31 April
      {named(kId, "20250307-246105"), false, 0},
      {named(kOther, "20250307-094105"), false, 0},  // another profile's
      {"0F8FAD5B-D9CB-469F-A165-70867728950E-20250307-094105", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parts = parse_backup_name(c.name, kId);
    // This has to be an ASSERT: past the next line parts is dereferenced, which needs a value.
    ASSERT_EQ(parts.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parts->created, at);
    EXPECT_EQ(parts->suffix, c.suffix);
  }
}

class LoginBackupDir : public ::testing::Test {
 public:
  TempHome tmp;
  fs::path root() const { return tmp.root() / "Profile Backups"; }
  fs::path kind_dir() const { return root() / "claude"; }
  // The folder holds one file of the given size, so a listing or a delete should report exactly
  // that many bytes. It also brings the kind folder into being, which lets a test look at the
  // state before it exists.
  fs::path backup(const std::string& rest, std::uint64_t bytes, const Uuid& id = kId) const {
    const fs::path p = kind_dir() / named(id, rest);
    make_file(p / "Local Storage" / "token", bytes);
    return p;
  }
  // Keeps the listing's order, so a single comparison checks both which backups are found and how
  // they are sorted.
  std::vector<fs::path> listed_paths() const {
    std::vector<fs::path> out;
    const auto listed = list_login_backups(root(), AppKind::Claude, kId).value();  // kept: a loop over a temporary's value() dangles
    for (const LoginBackup& b : listed) out.push_back(b.path);
    return out;
  }
};

TEST_F(LoginBackupDir, ListsOwnFoldersNewestFirstWithSuffixesAfterTheirSecond) {
  EXPECT_TRUE(listed_paths().empty());  // no kind folder yet
  const fs::path older = backup("20240101-000000", 1);
  const fs::path first = backup("20250307-094105", 10);
  const fs::path second = backup("20250307-094105-2", 20);
  const fs::path third = backup("20250307-094105-3", 30);
  const fs::path tenth = backup("20250307-094105-10", 5);
  // The decoys from here on are dated later than every real backup. One that slipped through would
  // come first in the list and shift all the indexes checked below.
  backup("20250308-000000", 1, kOther);                                        // another profile's
  make_file(root() / "codex" / named(kId, "20260101-000000") / "x", 1);        // another kind's folder
  make_file(kind_dir() / named(kId, "20260101-000000"), 4);                    // a file, not a folder
  fs::create_symlink(first, kind_dir() / named(kId, "20260102-000000"));       // a link to a backup
  fs::create_symlink(tmp.root(), kind_dir() / named(kId, "20260103-000000"));  // a link out of the tree
  fs::create_directories(kind_dir() / (named(kId, "20260104-000000") + ".old"));

  // Within one second the higher suffix comes first, compared as a number: 10, 3, 2, then the
  // plain name. Compared as text, "-10" would sort below "-2".
  EXPECT_EQ(listed_paths(), (std::vector<fs::path>{tenth, third, second, first, older}));
  auto listed = list_login_backups(root(), AppKind::Claude, kId).value();
  EXPECT_EQ(listed[1].size, 30u);
  EXPECT_EQ(listed[1].suffix, 3u);
  EXPECT_EQ(listed[4].created, *platform::local_time_point(2024, 1, 1, 0, 0, 0));
}

TEST_F(LoginBackupDir, SizesNeverFollowLinksInsideABackup) {
  const fs::path b = backup("20250307-094105", 100);
  // Following either link would add 4194304 bytes to the 100 of the token file, so the exact size
  // below rules out both the linked folder and the linked file.
  make_file(tmp.root() / "outside" / "big", 4 * MiB);
  fs::create_symlink(tmp.root() / "outside", b / "to-outside");
  fs::create_symlink(tmp.root() / "outside" / "big", b / "to-big");
  EXPECT_EQ(list_login_backups(root(), AppKind::Claude, kId).value().at(0).size, 100u);
}

TEST_F(LoginBackupDir, AKindFolderThatIsALinkHoldsNoBackups) {
  // The folder behind the link has a valid name for this profile, so the link in place of the kind
  // folder is the one thing that can keep it out.
  make_file(tmp.root() / "elsewhere" / named(kId, "20250307-094105") / "f", 1);
  fs::create_directories(root());
  fs::create_symlink(tmp.root() / "elsewhere", kind_dir());
  EXPECT_TRUE(listed_paths().empty());
}

TEST_F(LoginBackupDir, MatchesOnlyAListedPathAfterLexicalNormalisation) {
  const fs::path b = backup("20250307-094105", 1);
  const fs::path b2 = backup("20250307-094105-2", 1);
  // This folder really exists on disk, so its refusal below comes from the listing and not from a
  // missing path.
  const fs::path others = backup("20250307-094105", 1, kOther);
  fs::create_symlink(b, kind_dir() / "alias");
  // Taken after all folders and the alias are in place: matching works against this list, so
  // anything created later would not be in it.
  const auto listed = list_login_backups(root(), AppKind::Claude, kId).value();
  const std::string k = kind_dir().string();
  // The "-2/../" row starts with the text of a listed path but normalises to a name ending in
  // "-9", which is not listed. A test on the start of the text would wrongly accept it.
  const struct {
    std::string asked;
    std::optional<fs::path> expected;
  } cases[] = {
      {b.string(), b},
      {b.string() + "/", b},
      {k + "/./" + b.filename().string(), b},
      {k + "/../claude/" + b2.filename().string(), b2},
      {k + "//" + b2.filename().string(), b2},
      {others.string(), std::nullopt},                  // another profile's backup
      {(kind_dir() / "alias").string(), std::nullopt},  // a link to a backup
      {(b / "Local Storage").string(), std::nullopt},   // inside a backup
      {(b / "..").string(), std::nullopt},              // the kind folder
      {b.string() + "-2/../" + b.filename().string() + "-9", std::nullopt},
      {k, std::nullopt},
      {root().string(), std::nullopt},
      {"claude/" + b.filename().string(), std::nullopt},  // relative
      {b.filename().string(), std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(match_backup(listed, c.asked), c.expected);
  }
}

TEST_F(LoginBackupDir, DeleteRemovesTheFolderButNothingALinkPointsTo) {
  const fs::path b = backup("20250307-094105", 100);
  const fs::path keep = backup("20250307-094105-2", 7);
  make_file(tmp.root() / "outside" / "precious", 50);
  fs::create_symlink(tmp.root() / "outside", b / "dir-link");
  fs::create_symlink(tmp.root() / "outside" / "precious", b / "file-link");
  // The link leads to another backup of the same profile. A delete that followed it would destroy
  // a second login, so keep is checked on disk and in the listing.
  fs::create_symlink(keep, b / "sibling-link");

  // The result is the number of bytes removed: the token's 100, without the 50 or the 7 bytes
  // behind the links.
  EXPECT_EQ(delete_login_backup(b).value(), 100u);
  // Looks at the entry itself without following it, so even a dangling link left under the old
  // name would count as present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(b)));
  EXPECT_EQ(fs::file_size(tmp.root() / "outside" / "precious"), 50u);
  EXPECT_EQ(fs::file_size(keep / "Local Storage" / "token"), 7u);
  EXPECT_EQ(listed_paths(), std::vector<fs::path>{keep});
}

TEST_F(LoginBackupDir, DeleteThatCannotFinishIsAnError) {
  // Making the inner folder immutable keeps its token from being removed, while the backup folder
  // above it can still be renamed. That is what stops the delete after it has begun.
  const fs::path b = backup("20250307-094105", 3);
  if (!set_immutable(b / "Local Storage", true)) GTEST_SKIP() << "chattr not available here";
  auto r = delete_login_backup(b);
  set_immutable(b / "Local Storage", false);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message().starts_with("io error: ")) << r.error().message();
  // What is left is half a backup: no longer listed (it would restore as if whole), kept
  // under the hidden name that a later start removes.
  EXPECT_TRUE(listed_paths().empty());
  // Reads the folder directly because the listing hides the remains. Their new name still contains
  // the old one, so it can be told which backup they came from.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(kind_dir())) left.push_back(e.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".deleting-")) << left[0];
  EXPECT_NE(left[0].find(b.filename().string()), std::string::npos) << left[0];
}

}  // namespace
}  // namespace velmora
