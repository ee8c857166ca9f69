// The profile list, the preferences file and the legacy migration on a temporary home.
#include "store/legacy_migration.h"
#include "store/owned_files.h"
#include "store/preferences_file.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"

#include <gtest/gtest.h>

#include "model/text_path.h"
#include "support/preferences_text.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file;

// The id is the same on every call, and a file with a duplicate id does not load. A test that
// saves several profiles must therefore give each one a new id.
Profile sample_profile(const ProfileStore& store, std::string name, AppKind kind = AppKind::Claude) {
  Profile p;
  p.id = *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  p.app_kind = kind;
  p.name = std::move(name);
  p.color = ProfileColor::Purple;
  p.data_dir = path_text(store.roots.profiles_root / kind_folder(kind) / to_string(p.id));
  // The fraction goes down to 100 nanoseconds, so a load that drops digits the save has written
  // shows up in the round trip.
  p.created_at = *parse_rfc3339("2025-03-07T09:41:05.123456700Z");
  return p;
}

TEST(StorePersistence, SaveWritesPrettyFileAndLoadReadsItBack) {
  TempHome t;
  ProfileStore store = t.store();
  store.profiles.push_back(sample_profile(store, "Work"));
  ASSERT_TRUE(save_profiles(store));  // creates the missing folders itself

  const std::string text = read_file(store.roots.profiles_config);
  // Ties the file to the two functions that build it, while the checks on its start and end pin
  // the layout itself: two-space indents, the id first and no newline after the closing bracket.
  EXPECT_EQ(text, to_pretty_json(json::array({profile_to_json(store.profiles[0])})));
  EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": "));
  EXPECT_TRUE(text.ends_with("\n  }\n]"));
  EXPECT_FALSE(fs::exists(t.app_root() / "profiles.json.tmp"));

  auto loaded = load_profiles(store.roots.profiles_config);
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_EQ(loaded->size(), 1U);
  // Compared as JSON, which covers each member that is saved without needing an equality operator
  // on Profile.
  EXPECT_EQ(profile_to_json((*loaded)[0]), profile_to_json(store.profiles[0]));

  store.profiles.clear();
  ASSERT_TRUE(save_profiles(store));
  // An emptied list is written as "[]" and the file is not removed or left blank: a file with no
  // bytes is refused as damaged on load.
  EXPECT_EQ(read_file(store.roots.profiles_config), "[]");
}

TEST(StorePersistence, LoadAcceptsAnyLayoutAndMissingFile) {
  TempHome t;
  ProfileStore store = t.store();
  auto missing = load_profiles(store.roots.profiles_config);
  ASSERT_TRUE(missing);
  // No file means no profiles yet, which is a success. An existing file with no bytes is an error
  // instead, as the next test shows.
  EXPECT_TRUE(missing->empty());

  // Name stands before id, there is an unknown nested member, no appKind, and white space around
  // the array, all of which must be accepted. The upper-case id is read and comes out in lower
  // case.
  write_file(store.roots.profiles_config,
             " [ {\"name\":\"A\",\"createdAt\":\"2025-03-07T09:41:05Z\",\"color\":\"gray\",\"x\":{\"y\":[1]},"
             "\"dataDir\":\"/d\",\"id\":\"3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C\"} ]\n\t ");
  auto loaded = load_profiles(store.roots.profiles_config);
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_EQ(loaded->size(), 1U);
  EXPECT_EQ((*loaded)[0].name, "A");
  EXPECT_EQ(to_string((*loaded)[0].id), "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
}

// If damage were read as an empty list, the next save would replace the user's file with it. So
// the load has to fail and say why.
TEST(StorePersistence, DamagedFilesAreErrorsNotEmptyLists) {
  struct Case {
    std::string bytes;
    std::string message_start;
  };
  // The messages are matched by their start, which leaves the parser free to word the rest. In the
  // last row both profiles are valid alone, and only the shared id refuses the file.
  const Case cases[] = {
      {"", "serialization error: parse error at line 1, column 1"},
      {"[] x", "serialization error: parse error"},
      {"{}", "serialization error: invalid type: map, expected a sequence"},
      {"[{\"id\":\"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\"}]", "serialization error: missing field `name`"},
      {"[1]", "serialization error: invalid type: integer `1`, expected struct Profile"},
      {"[\"\xFF\"]", "serialization error: parse error"},
      // Comments are not JSON: accepting them would drop the user's words at the next save.
      {"[] // mine", "serialization error: parse error"},
      {"/* mine */ []", "serialization error: parse error"},
      {"[{\"id\":\"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\",\"name\":\"A\",\"color\":\"blue\",\"dataDir\":\"/"
       "a\",\"createdAt\":\"2025-03-07T09:41:05Z\"},"
       "{\"id\":\"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\",\"name\":\"B\",\"color\":\"blue\",\"dataDir\":\"/"
       "b\",\"createdAt\":\"2025-03-07T09:41:05Z\"}]",
       "serialization error: duplicate profile id 3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c"},
  };
  TempHome t;
  const fs::path file = t.app_root() / "profiles.json";
  for (const auto& c : cases) {
    write_file(file, c.bytes);
    auto loaded = load_profiles(file);
    ASSERT_FALSE(loaded) << c.bytes;
    const std::string message = loaded.error().message();
    EXPECT_TRUE(message.starts_with(c.message_start)) << message;
    // The row with the byte 0xFF could carry that byte into the message. Text that is already
    // valid UTF-8 passes through lossy_utf8 unchanged, so equality shows the message is valid.
    EXPECT_EQ(lossy_utf8(message), message);  // always sendable to the page
  }

  // A folder where the file should be is an io error, not an empty list.
  fs::remove(file);
  fs::create_directories(file);
  // The path exists but cannot hold a list, so it must not be treated like the missing file, which
  // loads as empty.
  auto folder = load_profiles(file);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(folder.error().message(), "io error: " + file.string() + " is not a regular file");
}

TEST(StorePersistence, ASaveCutShortByAFullDiskLeavesTheOldListWhole) {
  TempHome t;
  ProfileStore store = t.store();
  for (int i = 0; i < 3; ++i) {
    store.profiles.push_back(sample_profile(store, "Profile " + std::to_string(i)));
    // Replaces the fixed id from sample_profile, which would otherwise appear three times in the
    // list.
    store.profiles.back().id = new_profile_id().value();
  }
  ASSERT_TRUE(save_profiles(store));
  const std::string before = read_file(store.roots.profiles_config);
  // A child whose file size limit stands in for a full disk saves a longer list: the write
  // fails part-way, and the file in place must still be the complete old one.
  store.profiles.push_back(sample_profile(store, std::string(4000, 'x')));
  store.profiles.back().id = new_profile_id().value();
  // The limit applies to a whole process, and a lowered hard limit cannot be raised again without
  // privilege. Setting it in a child keeps the other tests in this program unaffected.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The new list is longer by a name of 4000 characters, but only 100 bytes above the old size
    // are allowed, so the write breaks off part-way. With SIGXFSZ ignored, the write returns an
    // error where the signal would otherwise kill the child before the save could clean up.
    const rlimit limit{static_cast<rlim_t>(before.size() + 100), static_cast<rlim_t>(before.size() + 100)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(save_profiles(std::as_const(store)) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 3 means that save_profiles itself returned the failure, and 0 would mean that the
  // longer list fitted. The child leaves through _exit, so it runs none of the exit handlers or
  // buffer flushes inherited from the parent.
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the save should have failed";
  EXPECT_EQ(read_file(store.roots.profiles_config), before);
  // The folder is scanned for the extension because temporary files have unique names and no
  // single path could be checked.
  for (const auto& e : fs::directory_iterator(store.roots.app_support_root)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST(StorePersistence, AChangeWithinOneTimestampTickIsStillSeen) {
  TempHome t;
  ProfileStore mine = t.store();
  mine.profiles.push_back(sample_profile(mine, "Alpha"));
  ASSERT_TRUE(save_profiles(mine));
  // Remembers the file's times right after the first save, so that they can be put back once the
  // other writer is done.
  struct stat was {};
  ASSERT_EQ(::stat(mine.roots.profiles_config.c_str(), &was), 0);
  // Another writer saves a list of the same size, and the clock shows the same time.
  ProfileStore theirs = t.store();
  // A store from the fixture starts with no profiles. Without this reload there would be no
  // element to rename, and the save could not produce a file of the same size.
  ASSERT_TRUE(reload_profiles(theirs));
  // "Bravo" has five letters like "Alpha" and nothing else in the profile changes, so the size of
  // the file stays the same.
  theirs.profiles[0].name = "Bravo";
  ASSERT_TRUE(save_profiles(theirs));
  const timespec times[2] = {was.st_atim, was.st_mtim};
  // Both times go back with their nanoseconds. Size and modification time now equal those of the
  // first save, so the refresh has to notice the change by something else, such as the inode, the
  // change time or the content.
  ASSERT_EQ(::utimensat(AT_FDCWD, mine.roots.profiles_config.c_str(), times, 0), 0);
  ASSERT_TRUE(refresh_profiles(mine));
  ASSERT_EQ(mine.profiles.size(), 1U);
  EXPECT_EQ(mine.profiles[0].name, "Bravo");
}

TEST(StorePersistence, ReloadOfDamagedFileKeepsMemoryAndFile) {
  TempHome t;
  ProfileStore store = t.store();
  store.profiles.push_back(sample_profile(store, "Work"));
  ASSERT_TRUE(save_profiles(store));

  // An array cut off in the middle of its first object, as a half-written file would look.
  write_file(store.roots.profiles_config, "[{\"id\": ");
  auto st = reload_profiles(store);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().message().starts_with("serialization error: ")) << st.error().message();
  // The new text has to be parsed completely before the list in memory is replaced. Clearing the
  // list first would lose "Work" here, and a later save would then write that loss to disk.
  ASSERT_EQ(store.profiles.size(), 1U);
  EXPECT_EQ(store.profiles[0].name, "Work");
  EXPECT_EQ(read_file(store.roots.profiles_config), "[{\"id\": ");

  // A hand edit that removes an element is picked up by the next reload.
  write_file(store.roots.profiles_config, "[]");
  // An empty array is a valid list, so it does clear the memory. Together with the failed reload
  // above, this shows that only damage keeps the old profiles.
  ASSERT_TRUE(reload_profiles(store));
  EXPECT_TRUE(store.profiles.empty());
}

TEST(StorePersistence, AtomicWriteReplacesTargetAndReportsFailures) {
  TempHome t;
  const fs::path target = t.root() / "a" / "b" / "preferences.json";
  // Each writer has its own temp file: another one's (it may be writing right now) is
  // never touched, and none of ours is left behind.
  write_file(target.parent_path() / "preferences.json.tmp", "another writer's");
  ASSERT_TRUE(write_json_atomically(target, json{{"k", "v"}}));
  EXPECT_EQ(read_file(target), "{\n  \"k\": \"v\"\n}");
  EXPECT_EQ(read_file(target.parent_path() / "preferences.json.tmp"), "another writer's");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(target.parent_path())) ++entries;
  // The two entries are the target and the other writer's file. A third would be a temporary file
  // that this write left behind.
  EXPECT_EQ(entries, 2U);

  ASSERT_TRUE(write_json_atomically(target, json::array()));
  EXPECT_EQ(read_file(target), "[]");

  // Invalid UTF-8 inside a value cannot be written: a serialization error, the old file stays.
  auto bad = write_json_atomically(target, json{{"k", "\xFF"}});
  // The json value accepts the raw byte, and the failure comes when it is turned into text. The
  // check of the target below shows that this happens without harm to the file in place.
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), AppError::Kind::Serialization);
  EXPECT_EQ(read_file(target), "[]");

  // The rename cannot replace a non-empty folder: an io error, and the writer removes its
  // temporary file (unique names would otherwise pile up).
  const fs::path blocked = t.root() / "blocked.json";
  write_file(blocked / "inside", "x");
  auto st = write_json_atomically(blocked, json::array());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), AppError::Kind::Io);
  for (const auto& e : fs::directory_iterator(t.root())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  // The content of the folder in the way must survive too: a writer that cleared the target before
  // renaming would pass the error check but fail here.
  EXPECT_EQ(read_file(blocked / "inside"), "x");

  // A parent that is a file cannot be created.
  write_file(t.root() / "plain", "x");
  auto parent = write_json_atomically(t.root() / "plain" / "x.json", json::array());
  ASSERT_FALSE(parent);
  EXPECT_EQ(parent.error().kind(), AppError::Kind::Io);
}

TEST(StorePersistence, InitializeCreatesRootsAndStopsOnDamage) {
  TempHome t;
  ProfileStore store = t.store();
  // Starts from a home without any of the four folders. The backups and wrappers roots must exist
  // afterwards although no profile needs them yet.
  ASSERT_TRUE(initialize_store(store));
  for (const auto& root : {store.roots.app_support_root, store.roots.profiles_root, store.roots.backups_root, store.roots.wrappers_root}) {
    EXPECT_TRUE(fs::is_directory(root)) << root;
  }
  EXPECT_TRUE(store.profiles.empty());
  EXPECT_FALSE(fs::exists(store.roots.profiles_config));  // nothing written until a change

  // A file with no bytes counts as damage, not as a first start. The second store must fail on it
  // and leave it as it is, so that the user can still look at it or repair it.
  write_file(store.roots.profiles_config, "");
  ProfileStore again = t.store();
  auto st = initialize_store(again);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), AppError::Kind::Serialization);
  EXPECT_EQ(read_file(store.roots.profiles_config), "");

  // A second home is needed because the first already has its root folder. Here a plain file has
  // the name of that root, so the folder cannot be created and the error is of kind Io, not
  // Serialization.
  TempHome blocked;
  write_file(blocked.roaming() / "Velmora", "a file where the root should be");
  ProfileStore b = blocked.store();
  auto io = initialize_store(b);
  ASSERT_FALSE(io);
  EXPECT_EQ(io.error().kind(), AppError::Kind::Io);
}

// ---- preferences file ---------------------------------------------------------------------

constexpr std::string_view kDefaultsFile = testing::kDefaultPreferencesFile;

TEST(StorePreferences, SavedFileIsByteExact) {
  TempHome t;
  const fs::path file = t.app_root() / "preferences.json";
  ASSERT_TRUE(save_preferences(file, Preferences{}));
  // The defaults are compared as text, so a change of member order, indentation or a default value
  // fails here even if the file could still be read back.
  EXPECT_EQ(read_file(file), kDefaultsFile);
  EXPECT_FALSE(fs::exists(t.app_root() / "preferences.json.tmp"));

  // Six of the nine members are set. autoGenerateWrappers, globalShortcutsEnabled and
  // profileCommandsEnabled stay at their defaults and must still be written out.
  Preferences p;
  p.theme = Theme::Dark;
  p.language = Language::Ja;
  p.first_run_completed = true;
  p.last_launched_profile_id = "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c";
  p.auto_purge_cache_on_stop = true;
  p.start_at_login = true;
  ASSERT_TRUE(save_preferences(file, p));
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"theme\": \"dark\",\n"
            "  \"autoGenerateWrappers\": true,\n"
            "  \"language\": \"ja\",\n"
            "  \"firstRunCompleted\": true,\n"
            "  \"globalShortcutsEnabled\": true,\n"
            "  \"lastLaunchedProfileId\": \"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\",\n"
            "  \"autoPurgeCacheOnStop\": true,\n"
            "  \"profileCommandsEnabled\": false,\n"
            "  \"startAtLogin\": true\n"
            "}");
  // The result wraps an optional, so it has three outcomes: an error, no file, or a record.
  // value_or folds an error into "no record", which still differs from p and fails the comparison.
  EXPECT_EQ(read_preferences(file).value_or(std::nullopt), p);
}

// What the start-up reads: the whole record, or an error when any member is wrong (the
// start-up then keeps a copy and uses the defaults); nothing when there is no file. The file
// is never written.
TEST(StorePreferences, ReadTakesTheWholeRecordOrSaysWhyAndNeverWrites) {
  TempHome t;
  const fs::path file = t.app_root() / "preferences.json";
  struct Case {
    std::string bytes;
    std::optional<Preferences> expected;  // nullopt: an error
  };
  // The expected record is the defaults with just the language changed. A file with that one
  // member must load, with the others filled in and an unknown member ignored.
  Preferences ja;
  ja.language = Language::Ja;
  const Case cases[] = {
      {R"({"language": "ja"})", ja},
      {R"({"unknown": 1, "language": "ja"})", ja},
      {R"({"theme": "Dark", "language": "ja"})", std::nullopt},  // one bad member refuses the whole file
      {R"({"language": "fr"})", std::nullopt},
      {R"({"firstRunCompleted": "yes"})", std::nullopt},
      {R"({"globalShortcutsEnabled": null})", std::nullopt},
      {R"({"lastLaunchedProfileId": "not-an-id"})", std::nullopt},
      {"[]", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
      {"{\"language\": \"ja\xff\"}", std::nullopt},
  };
  for (const auto& c : cases) {
    write_file(file, c.bytes);
    const auto read = read_preferences(file);
    if (c.expected) {
      // For these rows c.expected holds a value, so neither an error nor a missing record can
      // compare equal to it.
      EXPECT_EQ(read.value_or(std::nullopt), c.expected) << c.bytes;
    } else {
      EXPECT_FALSE(read.has_value()) << c.bytes;
    }
    // Checked for the refused rows as well: a reader that repaired or reset a bad file would
    // destroy what the start-up wants to copy.
    EXPECT_EQ(read_file(file), c.bytes);
  }
  fs::remove(file);
  const auto missing = read_preferences(file);
  ASSERT_TRUE(missing.has_value());
  // No file is a success with an empty optional, which the caller can tell from an unreadable
  // file. The next check makes sure that asking did not create one.
  EXPECT_EQ(*missing, std::nullopt);
  EXPECT_FALSE(fs::exists(file));
  fs::create_directories(file);  // unreadable: a folder in its place
  EXPECT_FALSE(read_preferences(file).has_value());
}

// ---- legacy migration ------------------------------------------------------------------------

class StoreMigration : public ::testing::Test {
 protected:
  fs::path old_root() const { return t.roaming() / "Tarnwick"; }
  fs::path new_root() const { return t.roaming() / "Velmora"; }
  // The launchers live under the data home and not inside the former root. Moving that root does
  // not touch them, so the migration has to deal with them separately.
  fs::path legacy_wrappers() const { return t.data_home() / "applications" / "Tarnwick"; }
  // The tests judge the migration by what it leaves on disk and by this text. An empty string
  // means that it had nothing to report.
  std::string migrate() {
    ::testing::internal::CaptureStderr();
    migrate_legacy_data(t.home(), t.roaming(), legacy_wrappers());
    return ::testing::internal::GetCapturedStderr();
  }
  TempHome t;
};

TEST_F(StoreMigration, MovesFormerFolderAndRewritesItsList) {
  const std::string old_text = path_text(old_root());
  // The rows cover a folder inside the old root, one elsewhere, one that merely starts with the
  // same text, and an element that is not an object. zeta stands for members this program does not
  // know.
  const std::string doc = R"([
  {"id": "11111111-1111-4111-8111-111111111111", "name": "In", "color": "blue", "zeta": 1,
   "dataDir": ")" + old_text +
                          R"(/Profiles/claude/11111111-1111-4111-8111-111111111111",
   "generatedAppPath": "/old/launcher", "createdAt": "2025-03-07T09:41:05Z"},
  {"id": "22222222-2222-4222-8222-222222222222", "appKind": "codex-cli", "name": "Out", "color": "gray",
   "dataDir": "/elsewhere/x", "createdAt": "2025-03-07T09:41:05Z", "lastLaunchedAt": null},
  {"id": "33333333-3333-4333-8333-333333333333", "name": "Sibling", "color": "green",
   "dataDir": ")" + old_text +
                          R"(2/x", "createdAt": "2025-03-07T09:41:05Z"},
  42
])";
  write_file(old_root() / "profiles.json", doc);
  write_file(old_root() / "Profiles" / "claude" / "11111111-1111-4111-8111-111111111111" / "data", "kept");
  // This launcher belongs to the former folder. It is deleted rather than moved, and the list's
  // generatedAppPath becomes null to match.
  write_file(legacy_wrappers() / "claude" / "In.desktop", "old launcher");

  EXPECT_EQ(migrate(), "");
  EXPECT_FALSE(fs::exists(old_root()));
  EXPECT_EQ(read_file(new_root() / "Profiles" / "claude" / "11111111-1111-4111-8111-111111111111" / "data"), "kept");
  EXPECT_FALSE(fs::exists(legacy_wrappers()));

  const std::string new_text = path_text(new_root());
  // The rewrite changes two things: the start of dataDir and generatedAppPath, which is set to
  // null even where it was absent. Unknown members and the 42 are kept, and the members come out
  // in alphabetical order. The replacement works on the text, so a path going on with "2/x" after
  // the old root goes on with "2/x" after the new one.
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"color\": \"blue\",\n"
      "    \"createdAt\": \"2025-03-07T09:41:05Z\",\n"
      "    \"dataDir\": \"" +
      new_text +
      "/Profiles/claude/11111111-1111-4111-8111-111111111111\",\n"
      "    \"generatedAppPath\": null,\n"
      "    \"id\": \"11111111-1111-4111-8111-111111111111\",\n"
      "    \"name\": \"In\",\n"
      "    \"zeta\": 1\n"
      "  },\n"
      "  {\n"
      "    \"appKind\": \"codex-cli\",\n"
      "    \"color\": \"gray\",\n"
      "    \"createdAt\": \"2025-03-07T09:41:05Z\",\n"
      "    \"dataDir\": \"/elsewhere/x\",\n"
      "    \"generatedAppPath\": null,\n"
      "    \"id\": \"22222222-2222-4222-8222-222222222222\",\n"
      "    \"lastLaunchedAt\": null,\n"
      "    \"name\": \"Out\"\n"
      "  },\n"
      "  {\n"
      "    \"color\": \"green\",\n"
      "    \"createdAt\": \"2025-03-07T09:41:05Z\",\n"
      "    \"dataDir\": \"" +
      new_text +
      "2/x\",\n"
      "    \"generatedAppPath\": null,\n"
      "    \"id\": \"33333333-3333-4333-8333-333333333333\",\n"
      "    \"name\": \"Sibling\"\n"
      "  },\n"
      "  42\n"
      "]";
  EXPECT_EQ(read_file(new_root() / "profiles.json"), expected);

  // The moved list is loadable, and the next save restores the canonical member order.
  ProfileStore store = t.store();
  ASSERT_TRUE(fs::exists(store.roots.profiles_config));
  // The rewrite keeps the 42, but a load refuses an element that is not an object. Cutting the
  // text before it and closing the array again leaves the three profiles.
  write_file(store.roots.profiles_config, expected.substr(0, expected.rfind(",\n  42")) + "\n]");
  ASSERT_TRUE(initialize_store(store));
  ASSERT_EQ(store.profiles.size(), 3U);
  ASSERT_TRUE(save_profiles(store));
  // In the rewritten file each object starts with "color". Starting with "id" shows that the save
  // builds the members anew and does not keep the order it read.
  EXPECT_TRUE(read_file(store.roots.profiles_config).starts_with("[\n  {\n    \"id\": \"11111111"));
}

TEST_F(StoreMigration, BothFoldersPresentMovesNothingButDropsLegacyWrappers) {
  write_file(old_root() / "profiles.json", "[]");
  // The space inside the brackets makes this file differ from the old one, so the reads below
  // would notice if either had replaced the other.
  write_file(new_root() / "profiles.json", "[ ]");
  write_file(legacy_wrappers() / "x.desktop", "old");
  EXPECT_EQ(migrate(), "");
  EXPECT_EQ(read_file(old_root() / "profiles.json"), "[]");
  EXPECT_EQ(read_file(new_root() / "profiles.json"), "[ ]");
  EXPECT_FALSE(fs::exists(legacy_wrappers()));
}

TEST_F(StoreMigration, NothingToMigrateIsQuiet) {
  EXPECT_EQ(migrate(), "");
  // The migration must not create the new root itself when there is nothing to move. That is left
  // to initialize_store.
  EXPECT_FALSE(fs::exists(new_root()));
}

TEST_F(StoreMigration, FailedMoveIsReportedAndStartUpGoesOn) {
  write_file(old_root() / "profiles.json", "[]");
  // A dangling link named like the new root: it does not "exist", yet cannot be replaced by a folder.
  fs::create_directories(t.roaming());
  // A check that follows the link finds nothing there, so the migration goes on to the move
  // instead of treating both folders as present. The system then refuses to rename a folder onto
  // something that is not one.
  fs::create_symlink(t.root() / "nowhere", new_root());
  const std::string err = migrate();
  EXPECT_TRUE(err.starts_with("[velmora] could not migrate " + path_text(old_root()) + " -> " + path_text(new_root()) + ": ")) << err;
  EXPECT_TRUE(err.ends_with(")\n")) << err;  // "... (os error N)"
  // Exactly one line is written, so a failed move does not also bring a second message about the
  // list that never arrived.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // The old list stays where it was, so nothing is lost and a later start finds the same data to
  // move.
  EXPECT_EQ(read_file(old_root() / "profiles.json"), "[]");
}

TEST_F(StoreMigration, RewriteLeavesUnusableFilesAlone) {
  const fs::path file = t.root() / "profiles.json";
  struct Case {
    std::string bytes;
    std::string stderr_text;
  };
  // Text that is not JSON, or whose top level is not an array, is left without a word, even though
  // the object in the second row has a path that would match. Only invalid UTF-8 is reported.
  const Case cases[] = {
      {"not json", ""},
      {"{\"dataDir\": \"/old/x\"}", ""},
      {"[\"\xFF\"]", "[velmora] could not rewrite legacy profiles.json: stream did not contain valid UTF-8\n"},
  };
  for (const auto& c : cases) {
    write_file(file, c.bytes);
    ::testing::internal::CaptureStderr();
    rewrite_legacy_profiles(file, "/old", "/new");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);
    // Holds for all three rows: the file must not be written again unless there is a list to
    // rewrite, not even with the same data in a new layout.
    EXPECT_EQ(read_file(file), c.bytes);
  }
  // No file: nothing happens, nothing is created.
  fs::remove(file);
  rewrite_legacy_profiles(file, "/old", "/new");
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace velmora
