// The profile commands on a store in a temporary home: files, history, tray refreshes.
#include "app/profile_ops.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app_ctx.h"
#include "app/process_cache.h"
#include "model/text_path.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "store/profiles_file.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::FakeShell;
using testing::make_ctx;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// Each test drives the profile commands on a store of its own and compares what a command returned
// with the traces it left: the list in memory, profiles.json, folders on disk, history and the
// count of tray refreshes. The commands share the context, while the fake shell is handed just to
// those that can refresh the tray. Creation order matters, because tests address profiles in
// memory by index. History is read newest first, so entry 0 belongs to the latest recorded
// command. Refused commands are checked the other way round: nothing may have changed in the
// places a success would touch.
class ProfileOps : public ::testing::Test {
 protected:
  // EXPECT is used because ASSERT cannot return from a function with a result. After a failed
  // creation the test goes on with a default Profile, so the first failure reported is the one to
  // read.
  Profile create(AppKind kind, std::string name, bool import = false, ProfileColor color = ProfileColor::Orange) {
    auto created = create_profile(ctx_, {kind, std::move(name), color, import});
    EXPECT_TRUE(created) << created.error().message();
    return created.value_or(Profile{});
  }
  // The lock is a temporary that ends with this statement, after the result has been built. The
  // test therefore holds no lock when it calls the next command.
  std::vector<HistoryEntry> history() { return lock_recovering(ctx_.history)->newest_first(); }
  std::vector<Profile> memory() { return lock_recovering(ctx_.profile_store)->profiles; }
  fs::path profiles_file() const { return t.app_root() / "profiles.json"; }

  // Declaration order is initialization order: the home must exist before make_ctx(t), and the
  // context before the reference bound to it. Destruction runs in reverse, so the context goes
  // before the home it was built on.
  TempHome t;
  std::unique_ptr<AppCtx> owned_ctx_ = make_ctx(t);
  AppCtx& ctx_ = *owned_ctx_;
  FakeShell shell_;
};

TEST_F(ProfileOps, CreateWritesFolderFileAndHistory) {
  // Taken before the creation, as the lower bound for created_at. A created_at rounded down to a
  // coarser unit than now_utc gives could fall below it.
  const Timestamp before = now_utc();
  // The surrounding blanks and the newline are trimmed before the name is stored, so "  Work\n"
  // becomes "Work".
  const Profile made = create(AppKind::ClaudeCli, "  Work\n", false, ProfileColor::Blue);
  EXPECT_EQ(made.name, "Work");
  EXPECT_EQ(made.app_kind, AppKind::ClaudeCli);
  EXPECT_EQ(made.color, ProfileColor::Blue);
  // The folder is named after the id, not the name, so the same name under two profiles cannot
  // lead to one folder.
  EXPECT_EQ(made.data_dir, path_text(t.app_root() / "Profiles" / "claude-cli" / to_string(made.id)));
  EXPECT_TRUE(fs::is_directory(made.data_dir));
  EXPECT_FALSE(made.wrapper_path);
  EXPECT_FALSE(made.last_launched_at);
  EXPECT_GE(made.created_at, before);

  // The whole text is compared, which fixes key order, the two-space indent, explicit nulls and
  // the absence of a final newline. The data folder is inserted unescaped, so this relies on a
  // temporary path without characters that JSON escapes.
  EXPECT_EQ(read_file(profiles_file()),
            "[\n"
            "  {\n"
            "    \"id\": \"" +
                to_string(made.id) +
                "\",\n"
                "    \"appKind\": \"claude-cli\",\n"
                "    \"name\": \"Work\",\n"
                "    \"color\": \"blue\",\n"
                "    \"dataDir\": \"" +
                made.data_dir +
                "\",\n"
                "    \"generatedAppPath\": null,\n"
                "    \"createdAt\": \"" +
                format_rfc3339(made.created_at) +
                "\",\n"
                "    \"lastLaunchedAt\": null\n"
                "  }\n"
                "]");
  auto h = history();
  ASSERT_EQ(h.size(), 1U);
  EXPECT_EQ(h[0].kind, HistoryKind::Created);
  EXPECT_EQ(h[0].profile_name, "Work");
  EXPECT_EQ(h[0].message, "created Claude Code (CLI) profile");

  // The last argument is the wipe flag. With false the entry leaves the list and the file becomes
  // an empty array, not a missing file.
  ASSERT_TRUE(delete_profile(ctx_, shell_, made.id, false));
  EXPECT_EQ(read_file(profiles_file()), "[]");
  EXPECT_TRUE(fs::is_directory(made.data_dir));  // data stays without wipeData
  EXPECT_EQ(history()[0].message, "deleted");
  // The one refresh comes from the deletion; create_profile is given no shell.
  EXPECT_EQ(shell_.tray_refreshes(), 1);
}

TEST_F(ProfileOps, NamesAreUniquePerKindIgnoringAsciiCase) {
  const Profile work = create(AppKind::Claude, "Work");
  // The empty braces become a default directory_iterator, which is the end iterator, so this
  // counts the folders of the kind.
  const auto dirs_before = std::distance(fs::directory_iterator(t.app_root() / "Profiles" / "claude"), {});

  // The name is trimmed before it is compared: " work " becomes "work", which equals "Work" when
  // case is ignored. The message quotes the trimmed request, not the spelling of the existing
  // profile.
  auto dup = create_profile(ctx_, {AppKind::Claude, " work ", ProfileColor::Gray, false});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message(), "a profile named 'work' already exists");
  // A name of blanks alone is empty after trimming and gets its own error kind.
  auto empty = create_profile(ctx_, {AppKind::Claude, " \t\n", ProfileColor::Gray, false});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), AppError::Kind::EmptyName);
  // Nothing was created on disk for the refused requests.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.app_root() / "Profiles" / "claude"), {}), dirs_before);
  EXPECT_EQ(memory().size(), 1U);

  create(AppKind::Codex, "work");  // another kind may share the name

  // The clash check has to skip the profile being renamed; otherwise changing just the case of its
  // own name would be refused as a duplicate of itself.
  auto same = rename_profile(ctx_, shell_, work.id, "WORK");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->name, "WORK");
  const Profile other = create(AppKind::Claude, "Home");
  auto clash = rename_profile(ctx_, shell_, other.id, "work");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message(), "a profile named 'work' already exists");
  // Index 2 is "Home": the list holds "Work", the Codex "work" and "Home" in creation order. The
  // refused rename left the name as it was.
  EXPECT_EQ(memory()[2].name, "Home");
}

TEST_F(ProfileOps, RenameDropsTheOldWrapperAndRecordsTheOldName) {
  Profile a = create(AppKind::Claude, "Alpha");
  Profile b = create(AppKind::Codex, "Beta");
  const fs::path folder_wrapper = t.wrappers_root() / "claude" / "Alpha.desktop";
  const fs::path file_wrapper = t.wrappers_root() / "codex" / "Beta.desktop";
  // Writing a file below Alpha.desktop makes that path a folder, while Beta.desktop is a plain
  // file. The two renames below thus take different branches.
  write_file(folder_wrapper / "inner", "x");
  write_file(file_wrapper, "[Desktop Entry]");
  {
    // New profiles have no wrapper, so the paths are set by hand, in memory and not yet in the
    // file. The block releases the lock before rename_profile works on the same store.
    auto store = lock_recovering(ctx_.profile_store);
    store->profiles[0].wrapper_path = path_text(folder_wrapper);
    store->profiles[1].wrapper_path = path_text(file_wrapper);
  }

  auto renamed = rename_profile(ctx_, shell_, a.id, "Gamma");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->name, "Gamma");
  EXPECT_FALSE(renamed->wrapper_path);
  // A folder is never a wrapper: the path is forgotten, the folder left alone.
  EXPECT_TRUE(fs::exists(folder_wrapper / "inner"));
  ASSERT_TRUE(rename_profile(ctx_, shell_, b.id, "Delta"));
  EXPECT_FALSE(fs::exists(file_wrapper));
  // Both renames refresh the tray, also the one that had no wrapper file to remove.
  EXPECT_EQ(shell_.tray_refreshes(), 2);

  // An entry carries the new name as its profile name and the old one in the message. Entry 0 is
  // Beta to Delta, entry 1 the earlier Alpha to Gamma.
  auto h = history();
  EXPECT_EQ(h[0].profile_name, "Delta");
  EXPECT_EQ(h[0].message, "renamed from Beta");
  EXPECT_EQ(h[1].message, "renamed from Alpha");
  // Read back from disk, to show that the cleared wrapper path was saved and not just dropped in
  // memory.
  auto loaded = load_profiles(profiles_file());
  ASSERT_TRUE(loaded);
  EXPECT_EQ((*loaded)[0].name, "Gamma");
  EXPECT_FALSE((*loaded)[0].wrapper_path);

  // The id must be well formed, since the parse result is dereferenced unchecked; it just belongs
  // to no profile here.
  auto missing = rename_profile(ctx_, shell_, *parse_uuid("00000000-0000-4000-8000-000000000000"), "X");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "profile not found");
}

TEST_F(ProfileOps, RecolourSavesAndRecords) {
  Profile a = create(AppKind::Claude, "Alpha");
  // Purple comes twice: setting the colour a profile already has is a success, not an error.
  for (auto [color, name] :
       {std::pair{ProfileColor::Purple, "Purple"}, std::pair{ProfileColor::Purple, "Purple"}, std::pair{ProfileColor::Gray, "Gray"}}) {
    auto updated = update_profile_color(ctx_, a.id, color);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->color, color);
    EXPECT_EQ(history()[0].message, std::string("color set to ") + name);
    EXPECT_EQ(history()[0].kind, HistoryKind::ColorChanged);
  }
  EXPECT_EQ((*load_profiles(profiles_file()))[0].color, ProfileColor::Gray);
  EXPECT_EQ(shell_.tray_refreshes(), 0);
  EXPECT_FALSE(update_profile_color(ctx_, *parse_uuid("00000000-0000-4000-8000-000000000000"), ProfileColor::Blue));
}

TEST_F(ProfileOps, DeleteWithWipeRemovesDataAndWrapper) {
  Profile a = create(AppKind::Claude, "Alpha");
  // A file in a nested folder, so the wipe has to remove a tree and not just an empty directory.
  write_file(fs::path(a.data_dir) / "Local Storage" / "x", "data");
  const fs::path wrapper = t.wrappers_root() / "claude" / "Alpha.desktop";
  write_file(wrapper, "[Desktop Entry]");
  // The path is set in memory alone; profiles.json still says null. The deletion has to work from
  // the list in memory to find this wrapper.
  lock_recovering(ctx_.profile_store)->profiles[0].wrapper_path = path_text(wrapper);

  ASSERT_TRUE(delete_profile(ctx_, shell_, a.id, true));
  EXPECT_FALSE(fs::exists(a.data_dir));
  EXPECT_FALSE(fs::exists(wrapper));
  EXPECT_EQ(history()[0].message, "deleted (data wiped)");
  EXPECT_EQ(history()[0].profile_name, "Alpha");
  EXPECT_EQ(read_file(profiles_file()), "[]");
  // The profile is gone after the first deletion, so the same id is now an error.
  EXPECT_FALSE(delete_profile(ctx_, shell_, a.id, true));
}

TEST_F(ProfileOps, WipeNeverTouchesRelativeDataDirs) {
  // Hand-edited lists can hold anything in dataDir; a relative one would resolve against
  // whatever folder the program runs in (made the temporary root here, to stay harmless).
  write_file(profiles_file(), R"([
    {"id": "00000000-0000-4000-8000-000000000001", "name": "Rel", "color": "gray", "dataDir": "Profiles", "createdAt": "2025-03-07T09:41:05Z"}
  ])");
  // Brings the hand-written entry into memory, so that the deletion below has a profile to find.
  // The entry leaves out several keys, and the list still loads without an error.
  ASSERT_TRUE(list_profiles(ctx_));
  const fs::path cwd = fs::current_path();
  fs::current_path(t.app_root());
  // From here "Profiles" would resolve to the real folder below the application root. The result
  // is kept in a variable so that the working folder, which the whole process shares, is restored
  // before anything is checked.
  const bool first = delete_profile(ctx_, shell_, *parse_uuid("00000000-0000-4000-8000-000000000001"), true).has_value();
  fs::current_path(cwd);
  // The wipe is refused, so nothing changes: the profile stays as well.
  EXPECT_FALSE(first);
  EXPECT_TRUE(fs::is_directory(t.app_root() / "Profiles"));
  EXPECT_NE(read_file(profiles_file()).find("00000000-0000-4000-8000-000000000001"), std::string::npos);
}

TEST_F(ProfileOps, ImportForCliKindWithoutOfficialFolderCreatesEmptyProfile) {
  const Profile made = create(AppKind::CodexCli, "Work", true);
  // A missing official folder is not an error: the import has nothing to copy, and even codex-home
  // is not created. History still calls it an import.
  EXPECT_TRUE(fs::is_empty(made.data_dir));
  EXPECT_EQ(history()[0].message, "created Codex CLI profile (imported default data)");
}

// A console tool reads the folder its variable names, so that is where the import goes,
// with the account file Claude Code keeps beside ~/.claude by default (login method, user
// servers, folder trust); it is owner-only, like the rest of a login.
TEST_F(ProfileOps, ImportPutsCliDataIntoTheFolderTheToolReads) {
  write_file(t.home() / ".claude" / "settings.json", "{\"model\":\"x\"}");
  write_file(t.home() / ".claude" / ".credentials.json", "{}");
  write_file(t.home() / ".claude.json", "{\"mcpServers\":{}}");
  write_file(t.home() / ".codex" / "config.toml", "model = \"x\"");
  write_file(t.home() / ".codex" / "auth.json", "{}");
  struct Case {
    AppKind kind;
    const char* home;
    std::vector<const char*> files;
  };
  const Case cases[] = {
      {AppKind::ClaudeCli, "claude-home", {"settings.json", ".credentials.json", ".claude.json"}},
      {AppKind::CodexCli, "codex-home", {"config.toml", "auth.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wire_name(c.kind));
    const Profile made = create(c.kind, "Imported", true);
    const fs::path home = fs::path(made.data_dir) / c.home;
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(made.data_dir)) top.push_back(path_text(e.path().filename()));
    // One comparison checks name and count: the home folder is the sole entry, so .claude.json
    // cannot have landed beside claude-home as it lies beside .claude in the source.
    EXPECT_EQ(top, std::vector<std::string>{c.home});
    for (const char* f : c.files) EXPECT_TRUE(fs::is_regular_file(home / f)) << f;
  }
  // Index 0 is the Claude profile and index 1 the Codex one, following the order of the cases.
  const Profile claude = memory()[0];
  const fs::path account = fs::path(claude.data_dir) / "claude-home" / ".claude.json";
  EXPECT_EQ(read_file(account), "{\"mcpServers\":{}}");
  // The mask drops special bits such as set-user-id; what remains must be exactly 0600.
  EXPECT_EQ(fs::status(account).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Codex keeps no file beside its folder: nothing of Claude's reaches a Codex profile.
  EXPECT_FALSE(fs::exists(fs::path(memory()[1].data_dir) / "codex-home" / ".claude.json"));
}

// The account file is copied last; when it cannot be, the folder copied before it goes too
// and no profile is added.
TEST_F(ProfileOps, ImportThatCannotCopyTheAccountFileLeavesNothing) {
  write_file(t.home() / ".claude" / "settings.json", "{}");
  fs::create_directories(t.home() / ".claude" / ".claude.json");  // takes the account file's place in the copy
  write_file(t.home() / ".claude.json", "{}");
  // Called directly because the create helper would record the expected failure as a test failure.
  auto created = create_profile(ctx_, {AppKind::ClaudeCli, "Work", ProfileColor::Orange, true});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().kind(), AppError::Kind::Io);
  EXPECT_TRUE(memory().empty());
  EXPECT_TRUE(history().empty());
  const fs::path kind_root = t.app_root() / "Profiles" / "claude-cli";
  // Either outcome is accepted: the folder of the kind was never made, or it was made and is empty
  // again.
  EXPECT_TRUE(!fs::exists(kind_root) || fs::is_empty(kind_root));
}

TEST_F(ProfileOps, ImportCopiesTheOfficialFolder) {
  write_file(t.roaming() / "Claude" / "Local Storage" / "leveldb" / "1.log", "session");
  write_file(t.roaming() / "Claude" / "Cache" / "x", "cache");
  const Profile made = create(AppKind::Claude, "Work", true);
  // A desktop profile gets the official files directly in its data folder, without a home folder
  // between. Cache is left out of the copy.
  EXPECT_EQ(read_file(fs::path(made.data_dir) / "Local Storage" / "leveldb" / "1.log"), "session");
  EXPECT_FALSE(fs::exists(fs::path(made.data_dir) / "Cache"));
  EXPECT_EQ(history()[0].message, "created Claude Desktop profile (imported default data)");
}

TEST_F(ProfileOps, ImportFromAFileFailsWithoutAddingAProfile) {
  // A file where the folder should be is an error, unlike a missing folder, which gives an empty
  // profile.
  write_file(t.home() / ".claude", "not a folder");
  auto created = create_profile(ctx_, {AppKind::ClaudeCli, "Work", ProfileColor::Orange, true});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().kind(), AppError::Kind::Io);
  EXPECT_TRUE(memory().empty());
  EXPECT_FALSE(fs::exists(profiles_file()));
  EXPECT_TRUE(history().empty());
}

TEST_F(ProfileOps, ListReloadsAndReportsDamage) {
  Profile a = create(AppKind::Claude, "Alpha");
  create(AppKind::Claude, "Beta");
  auto listed = list_profiles(ctx_);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2U);
  EXPECT_FALSE((*listed)[0].running);

  // A hand edit while running: the removed profile disappears at the next list.
  auto loaded = *load_profiles(profiles_file());
  // A second store on the same files plays the other writer. Saving Beta alone through it leaves
  // the context's own list at two profiles until the next listing.
  ProfileStore edited = t.store();
  edited.profiles = {loaded[1]};
  ASSERT_TRUE(save_profiles(edited));
  listed = list_profiles(ctx_);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1U);
  EXPECT_EQ((*listed)[0].name, "Beta");

  write_file(profiles_file(), "[");
  auto damaged = list_profiles(ctx_);
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().message().starts_with("serialization error: ")) << damaged.error().message();
  // The failed reload keeps the last good list, which is Beta alone, and leaves the damaged text
  // on disk.
  EXPECT_EQ(memory().size(), 1U);
  EXPECT_EQ(read_file(profiles_file()), "[");
  // Reordering must refuse as well: saving the list from memory would overwrite the file the user
  // still has to repair.
  EXPECT_FALSE(reorder_profiles(ctx_, shell_, AppKind::Claude, {}));
  EXPECT_EQ(read_file(profiles_file()), "[");
}

TEST_F(ProfileOps, ReorderSavesTheNewOrder) {
  const Profile x = create(AppKind::Codex, "x");
  const Profile c1 = create(AppKind::Claude, "c1");
  const Profile c2 = create(AppKind::Claude, "c2");
  // The list is x, c1, c2. Of the ids given, x is not a Claude profile and is ignored; c2 goes
  // first, and c1, which was not named, follows it. The Claude profiles end up before x, giving
  // c2, c1, x.
  ASSERT_TRUE(reorder_profiles(ctx_, shell_, AppKind::Claude, {c2.id, x.id}));
  auto loaded = *load_profiles(profiles_file());
  ASSERT_EQ(loaded.size(), 3U);
  EXPECT_EQ(loaded[0].name, "c2");
  EXPECT_EQ(loaded[1].name, "c1");
  EXPECT_EQ(loaded[2].name, "x");
  EXPECT_EQ(shell_.tray_refreshes(), 1);
  EXPECT_EQ(history().size(), 3U);  // only the three creations
}

TEST_F(ProfileOps, SaveFailureIsReportedAndTheChangeIsUndoneInMemory) {
  Profile a = create(AppKind::Claude, "Alpha");
  // A non-empty folder in place of profiles.json: the rename of the new list fails.
  fs::remove(profiles_file());
  write_file(profiles_file() / "blocker", "x");
  auto renamed = rename_profile(ctx_, shell_, a.id, "Beta");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().kind(), AppError::Kind::Io);
  // Memory says what the reply said: nothing changed.
  EXPECT_EQ(memory()[0].name, "Alpha");
  EXPECT_EQ(history()[0].message, "created Claude Desktop profile");  // no entry for the failed save
  EXPECT_EQ(shell_.tray_refreshes(), 0);
}

#ifdef VELMORA_FAKE_APP
TEST_F(ProfileOps, ListMarksProfilesWhoseDataDirIsInUse) {
  const Profile a = create(AppKind::Claude, "Alpha");
  const Profile b = create(AppKind::Claude, "Beta");
  auto child = platform::spawn_child(VELMORA_FAKE_APP, {"--user-data-dir=" + a.data_dir});
  ASSERT_TRUE(child) << child.error().message();
  bool running = false;
  std::vector<Profile> listed;
  // The child needs time to show up in the process listing, so up to 100 tries sleep 50 ms each,
  // about five seconds in all. The cached listing is dropped on each try, or an old answer could
  // be repeated.
  for (int i = 0; i < 100 && !running; ++i) {
    invalidate_process_cache();
    listed = list_profiles(ctx_).value_or(std::vector<Profile>{});
    running = listed.size() == 2 && listed[0].running;
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The child is ended and reaped before the checks, so a failing one does not leave it running.
  platform::terminate_tree(*child);
  (void)platform::reap_child(*child);
  EXPECT_TRUE(running);
  ASSERT_EQ(listed.size(), 2U);
  // Beta is of the same kind but has another data folder: use is decided per folder, not per
  // application.
  EXPECT_FALSE(listed[1].running);
  EXPECT_EQ(profile_to_json(listed[0], true)["isRunning"], true);
}
#endif

}  // namespace
}  // namespace velmora
