// What a change of the data files survives: another process holding their lock, another
// writer changing them meanwhile, links in their place, a save that fails, an interruption
// at a chosen point (the test-hooks build's stop points), a FIFO or a damaged file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/login_reset.h"
#include "app/preferences_ops.h"
#include "app/profile_edit.h"
#include "app/profile_ops.h"
#include "platform/processes.h"
#include "store/preferences_file.h"
#include "store/profiles_file.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

json create_args(const std::string& kind, const std::string& name, bool import = false) {
  return json{{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}, {"importDefaultData", import}}}};
}

// What preferences.json holds; a file that cannot be read fails the check.
Preferences on_disk(const fs::path& file) {
  const auto read = read_preferences(file);
  EXPECT_TRUE(read && *read) << file;
  return read && *read ? **read : Preferences{};
}

std::set<std::string> names_in(const fs::path& file) {
  std::set<std::string> names;
  if (auto loaded = load_profiles(file))
    for (const auto& p : *loaded) names.insert(p.name);
  return names;
}

// Entries of `folder` whose name starts with `prefix`.
std::vector<fs::path> entries_starting(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
  return out;
}

class Durability : public ::testing::Test {
 protected:
  TestEnv env_;
  FakeShell shell_;

  json create(const std::string& kind, const std::string& name, bool import = false) {
    auto r = env_.ctl("create_profile", create_args(kind, name, import));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return r.value();
  }
  // velmoractl with a bound, so that a hang fails the test instead of stalling the suite.
  CtlResult bounded_ctl(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{"-k", "5", "30", "env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(VELMORA_CTL);
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testing::as_ctl_result(platform::run_capture("/usr/bin/timeout", argv, true));
    EXPECT_NE(r.exit_code, 124) << "velmoractl hung: " << args[0];
    return r;
  }
  // Another process holds the lock file until the test ends.
  void hold_lock(const fs::path& lock) {
    fs::create_directories(lock.parent_path());
    env_.start("/usr/bin/flock", {lock.string(), "sleep", "600"});
    ASSERT_TRUE(wait_until([&] { return !platform::lock_file_exclusive(lock, std::chrono::milliseconds(0)); }));
  }
};

TEST_F(Durability, AHeldLockFailsAChangeInTimeNamingTheLockAndItsHolder) {
  const json work = create("claude-cli", "Work");
  auto ctx = make_ctx(env_);
  const std::string before = read_file(env_.profiles_json());
  hold_lock(env_.app_root() / "profiles.json.lock");

  // velmoractl gives up with a message instead of waiting for ever.
  auto r = bounded_ctl({"rename_profile", json{{"id", work["id"]}, {"name", "Renamed"}}.dump()});
  EXPECT_EQ(r.exit_code, 1);
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find("profiles.json.lock is held by another process (pid "), std::string::npos) << said;
  EXPECT_NE(said.find("flock"), std::string::npos) << said;

  // In the program: the change fails the same way, and reading the list never waits.
  const Uuid id = *parse_uuid(work["id"].get<std::string>());
  auto recoloured = update_profile_color(*ctx, id, ProfileColor::Green);
  ASSERT_FALSE(recoloured);
  EXPECT_NE(recoloured.error().message().find("profiles.json.lock"), std::string::npos);
  auto listed = list_profiles(*ctx);
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0].color, ProfileColor::Blue);
  EXPECT_EQ(read_file(env_.profiles_json()), before);
}

TEST_F(Durability, RunKeepsARenameMadeWhileItsProbeRan) {
  const json work = create("claude-cli", "Work");
  const std::string id = work["id"];
  // The stand-in's version probe is where `run` waits; another writer renames meanwhile.
  env_.write_script("claude", "if [ \"$1\" = --version ]; then\n  \"" + std::string(VELMORA_CTL) + "\" rename_profile '{\"id\":\"" + id +
                                  "\",\"name\":\"Renamed\"}' >/dev/null\n"
                                  "  echo 1.0.0; exit 0\nfi\nexit 0\n");
  auto r = env_.ctl_raw({"run", id});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const json listed = env_.ctl("list_profiles").value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "Renamed");
  EXPECT_TRUE(listed[0]["lastLaunchedAt"].is_string());
}

TEST_F(Durability, APageSaveChangesOnlyWhatThePageChanged) {
  auto ctx = make_ctx(env_);
  Preferences seen = get_preferences(*ctx);
  // A script sets the language while the window shows the old record.
  auto r = env_.ctl("update_preferences", json{{"preferences", {{"language", "ja"}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  seen.theme = Theme::Dark;
  auto saved = update_preferences(*ctx, shell_, seen);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(saved->language, Language::Ja);
  EXPECT_EQ(saved->theme, Theme::Dark);
  const Preferences written = on_disk(ctx->preferences_path);
  EXPECT_EQ(written.language, Language::Ja);
  EXPECT_EQ(written.theme, Theme::Dark);

  // A request that changes nothing against what was seen keeps another writer's change too.
  r = env_.ctl("update_preferences", json{{"preferences", {{"language", "en"}, {"theme", "dark"}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(update_preferences(*ctx, shell_, *saved));
  EXPECT_EQ(on_disk(ctx->preferences_path).language, Language::En);
}

TEST_F(Durability, LinkedDataFilesAndLockStayLinks) {
  const fs::path dotfiles = env_.root() / "dotfiles";
  fs::create_directories(dotfiles);
  fs::create_directories(env_.app_root());
  for (const char* name : {"profiles.json", "preferences.json", "profiles.json.lock"}) {
    write_file(dotfiles / name, std::string(name) == "profiles.json" ? "[]" : std::string(name) == "preferences.json" ? "{}" : "");
    fs::create_symlink(dotfiles / name, env_.app_root() / name);
  }
  create("codex-cli", "Work");
  auto r = env_.ctl("update_preferences", json{{"preferences", {{"theme", "dark"}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* name : {"profiles.json", "preferences.json", "profiles.json.lock"})
    EXPECT_TRUE(fs::is_symlink(env_.app_root() / name)) << name;
  EXPECT_EQ(names_in(dotfiles / "profiles.json"), std::set<std::string>{"Work"});
  EXPECT_EQ(on_disk(dotfiles / "preferences.json").theme, Theme::Dark);
  // No temporary file is left beside either the link or its target.
  for (const auto& folder : {env_.app_root(), dotfiles})
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();

  // A link to a file that does not exist yet names where the list goes.
  auto dangling = env_.app_root() / "profiles.json";
  fs::remove(dangling);
  fs::create_symlink("../../../dotfiles/new-profiles.json", dangling);
  create("codex-cli", "Second");
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(names_in(dotfiles / "new-profiles.json"), std::set<std::string>{"Second"});
}

TEST_F(Durability, AFailedSaveLeavesMemoryFileAndDataAsTheyWere) {
  auto ctx = make_ctx(env_);
  auto work = create_profile(*ctx, {AppKind::ClaudeCli, "Work", ProfileColor::Blue, false});
  ASSERT_TRUE(work) << work.error().message();
  const fs::path data = work->data_dir;
  write_file(data / "claude-home" / ".credentials.json", "token");
  const std::string before = read_file(env_.profiles_json());

  // A folder in the file's place: every save fails after its change was applied in memory.
  fs::rename(env_.profiles_json(), env_.root() / "kept.json");
  fs::create_directory(env_.profiles_json());
  EXPECT_FALSE(rename_profile(*ctx, shell_, work->id, "Renamed"));
  EXPECT_FALSE(create_profile(*ctx, {AppKind::ClaudeCli, "Other", ProfileColor::Purple, false}));
  EXPECT_FALSE(delete_profile(*ctx, shell_, work->id, true));
  EXPECT_TRUE(fs::exists(data / "claude-home" / ".credentials.json")) << "wiped before the list was saved";
  auto reset = reset_profile_login(*ctx, work->id);
  ASSERT_FALSE(reset);
  EXPECT_TRUE(fs::exists(data / "claude-home" / ".credentials.json")) << "a failed reset keeps the data in place";
  EXPECT_TRUE(fs::is_empty(env_.store().roots.backups_root / "claude-cli") || !fs::exists(env_.store().roots.backups_root / "claude-cli"));
  EXPECT_TRUE(entries_starting(data.parent_path(), ".importing-").empty());

  // Space again: an unrelated change saves that change alone.
  fs::remove(env_.profiles_json());
  fs::rename(env_.root() / "kept.json", env_.profiles_json());
  ASSERT_TRUE(update_profile_color(*ctx, work->id, ProfileColor::Green));
  auto listed = list_profiles(*ctx);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "Work");
  EXPECT_EQ(names_in(env_.profiles_json()), std::set<std::string>{"Work"});
  auto retried = create_profile(*ctx, {AppKind::ClaudeCli, "Other", ProfileColor::Purple, false});
  EXPECT_TRUE(retried) << retried.error().message();
  EXPECT_NE(read_file(env_.profiles_json()), before);
}

TEST_F(Durability, AFlushThatFailsAfterTheRenameReportsTheSavedChangeAsSavedAndLogsIt) {
  const json work = create("claude-cli", "Work");
  const json doomed = create("claude-cli", "Doomed");
  const fs::path doomed_data = doomed["dataDir"].get<std::string>();
  write_file(doomed_data / "settings.json", "{}");
  for (const char* fault : {"folder-sync", "folder-sync:28"}) {  // EIO, ENOSPC
    SCOPED_TRACE(fault);
    const std::vector<std::string> env{std::string("VELMORA_TEST_FAIL_AT=") + fault};
    const std::string suffix = std::string(fault).size() > 11 ? " 2" : " 1";
    struct Case {
      std::string what;
      std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {"create", {"create_profile", create_args("claude-cli", "New" + suffix).dump()}},
        {"rename", {"rename_profile", json{{"id", work["id"]}, {"name", "Work" + suffix}}.dump()}},
        {"preferences", {"update_preferences", json{{"preferences", {{"theme", suffix == " 1" ? "dark" : "light"}}}}.dump()}},
    };
    for (const auto& c : cases) {
      auto r = bounded_ctl(c.args, env);
      EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.out << r.err;
      EXPECT_NE(r.err.find("[velmora] saved "), std::string::npos) << c.what << ": " << r.err;
      EXPECT_NE(r.err.find("could not flush its folder"), std::string::npos) << c.what << ": " << r.err;
    }
    EXPECT_TRUE(names_in(env_.profiles_json()).contains("New" + suffix));
    EXPECT_TRUE(names_in(env_.profiles_json()).contains("Work" + suffix));
    EXPECT_EQ(on_disk(env_.app_root() / "preferences.json").theme, suffix == " 1" ? Theme::Dark : Theme::Light);
    // The folder the saved list names is there: a retry would find the name taken.
    for (const json& p : env_.ctl("list_profiles").value()) {
      if (p["name"] != "New" + suffix) continue;
      EXPECT_TRUE(fs::is_directory(p["dataDir"].get<std::string>()));
    }
  }
  // A wipe goes through to the end: the profile unlisted and its data gone.
  auto r = bounded_ctl({"delete_profile", json{{"id", doomed["id"]}, {"wipeData", true}}.dump()}, {"VELMORA_TEST_FAIL_AT=folder-sync"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(names_in(env_.profiles_json()).contains("Doomed"));
  EXPECT_FALSE(fs::exists(doomed_data));
  EXPECT_TRUE(entries_starting(env_.store().roots.profiles_root, ".deleting-").empty());

  // Before the rename a failure is still a failure, and nothing changed.
  const std::string before = read_file(env_.profiles_json());
  const fs::path kind_root = env_.store().roots.profiles_root / "claude-cli";
  const auto folders = std::distance(fs::directory_iterator(kind_root), fs::directory_iterator());
  r = bounded_ctl({"create_profile", create_args("claude-cli", "Never").dump()}, {"VELMORA_TEST_FAIL_AT=file-sync"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(read_file(env_.profiles_json()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(kind_root), fs::directory_iterator()), folders) << "a folder is left of the failed create";
}

// What one thread of a traced velmoractl did to save `file`: the temporary file flushed
// before its rename over `file`, and the folder flushed after it.
struct SaveTrace {
  bool renamed = false;
  bool temp_flushed_before_rename = false;
  bool folder_flushed_after_rename = false;
};

SaveTrace trace_of_save(const std::string& trace, const fs::path& file) {
  static const std::regex open_call(R"re(^openat\(AT_FDCWD, "([^"]*)", [^)]*\) = (\d+))re");
  static const std::regex fsync_call(R"re(^fsync\((\d+)\)\s*= 0)re");
  static const std::regex close_call(R"re(^close\((\d+)\))re");
  static const std::regex rename_call(R"re(^rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)"[^)]*\) = 0)re");
  SaveTrace out;
  std::string temp_path;
  int temp_fd = -1, folder_fd = -1;
  bool temp_flushed = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, open_call)) {
      const std::string path = m[1];
      const int fd = std::stoi(m[2]);
      if (path.starts_with(file.string() + ".") && path.ends_with(".tmp")) {
        temp_path = path;
        temp_fd = fd;
        temp_flushed = false;
      } else if (out.renamed && fs::path(path) == file.parent_path()) {
        folder_fd = fd;
      }
    } else if (std::regex_search(line, m, fsync_call)) {
      const int fd = std::stoi(m[1]);
      if (fd == temp_fd) temp_flushed = true;
      if (out.renamed && fd == folder_fd) out.folder_flushed_after_rename = true;
    } else if (std::regex_search(line, m, close_call)) {
      if (std::stoi(m[1]) == temp_fd) temp_fd = -1;  // a later open may reuse the number
    } else if (std::regex_search(line, m, rename_call)) {
      if (!temp_path.empty() && m[1] == temp_path && fs::path(std::string(m[2])) == file) {
        out.renamed = true;
        out.temp_flushed_before_rename = temp_flushed;
      }
    }
  }
  return out;
}

TEST_F(Durability, ASaveFlushesItsTemporaryFileBeforeTheRenameAndTheFolderAfterIt) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed (tools/install-deps.sh installs it)";
  const json work = create("claude-cli", "Work");
  const fs::path traces = env_.root() / "traces";
  fs::create_directories(traces);
  // A launcher lives outside Velmora's folders; the second generate replaces the first.
  env_.write_script("claude", "exit 0\n");
  const std::string wrapper_args = json{{"id", work["id"]}}.dump();
  auto first = env_.ctl("generate_wrapper", json{{"id", work["id"]}});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  ASSERT_TRUE(first.value().is_string()) << first.out;
  const struct {
    std::vector<std::string> args;
    fs::path file;
    bool folder_flushed;
  } cases[] = {
      {{"create_profile", create_args("codex-cli", "Other").dump()}, env_.profiles_json(), true},
      {{"update_preferences", json{{"preferences", {{"theme", "dark"}}}}.dump()}, env_.app_root() / "preferences.json", true},
      {{"default", "claude-cli", "Work"}, env_.app_root() / "bindings.json", true},
      {{"generate_wrapper", wrapper_args}, first.value().get<std::string>(), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const fs::path prefix = traces / std::to_string(++n);
    // One file per thread (-ff): no line of one thread interrupts another's. LeakSanitizer
    // cannot work under ptrace, so a sanitizer build's leak check is off for this one run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = "ASAN_OPTIONS=";
    if (asan != nullptr && *asan != '\0') asan_options += std::string(asan) + ":";
    asan_options += "detect_leaks=0";
    std::vector<std::string> argv{"-f", "-ff", "-e", "trace=openat,fsync,close,rename,renameat,renameat2", "-o", prefix.string()};
    argv.insert(argv.end(), {"-E", asan_options, VELMORA_CTL});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = testing::as_ctl_result(platform::run_capture("/usr/bin/strace", argv, true));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    SaveTrace seen;
    for (const auto& e : fs::directory_iterator(traces)) {
      if (!e.path().filename().string().starts_with(std::to_string(n) + ".")) continue;
      if (auto t = trace_of_save(read_file(e.path()), c.file); t.renamed) seen = t;
    }
    EXPECT_TRUE(seen.renamed) << "no temporary file renamed over " << c.file;
    EXPECT_TRUE(seen.temp_flushed_before_rename);
    if (c.folder_flushed) {
      EXPECT_TRUE(seen.folder_flushed_after_rename);
    }
  }
}

TEST_F(Durability, AnInterruptedWipeOrImportLeavesNoHalfProfileAndIsSweptAtStart) {
  const json work = create("claude-cli", "Work");
  const fs::path data = work["dataDir"].get<std::string>();
  write_file(data / "claude-home" / "settings.json", "{}");
  const fs::path profiles_root = env_.store().roots.profiles_root;

  auto r = bounded_ctl({"delete_profile", json{{"id", work["id"]}, {"wipeData", true}}.dump()}, {"VELMORA_TEST_STOP_AT=wipe-moved-aside"});
  EXPECT_EQ(r.exit_code, 137) << r.err;
  EXPECT_TRUE(names_in(env_.profiles_json()).empty()) << "the list is saved before the data goes";
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(entries_starting(profiles_root, ".deleting-").size(), 1u);

  // The official setup, imported by a copy that is cut short before it is placed.
  write_file(env_.home() / ".claude" / "settings.json", "{\"a\":1}");
  write_file(env_.home() / ".claude" / "agents" / "x.md", "x");
  r = bounded_ctl({"create_profile", create_args("claude-cli", "Imported", true).dump()}, {"VELMORA_TEST_STOP_AT=import-copied"});
  EXPECT_EQ(r.exit_code, 137) << r.err;
  EXPECT_TRUE(names_in(env_.profiles_json()).empty());
  EXPECT_EQ(entries_starting(profiles_root / "claude-cli", ".importing-").size(), 1u);
  // What a kill during a save leaves.
  write_file(env_.app_root() / "profiles.json.0123456789abcdef.tmp", "[");
  write_file(env_.app_root() / "bindings.json.fedcba9876543210.tmp", "{");

  // The next start removes all three; a complete import then works as before.
  r = bounded_ctl({"list_profiles"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(entries_starting(profiles_root, ".deleting-").empty());
  EXPECT_TRUE(entries_starting(profiles_root / "claude-cli", ".importing-").empty());
  EXPECT_FALSE(fs::exists(env_.app_root() / "profiles.json.0123456789abcdef.tmp"));
  EXPECT_FALSE(fs::exists(env_.app_root() / "bindings.json.fedcba9876543210.tmp"));
  const json imported = create("claude-cli", "Imported", true);
  EXPECT_EQ(read_file(fs::path(imported["dataDir"].get<std::string>()) / "claude-home" / "agents" / "x.md"), "x");
}

// Every point between a create's or a wipe's folder step and its save: the next start
// leaves only listed profiles' folders, each with its data, and no work in progress.
TEST_F(Durability, AKillAtAnyStepOfACreateOrWipeIsUndoneOrFinishedAtTheNextStart) {
  write_file(env_.home() / ".claude" / "agents" / "x.md", "x");
  const fs::path profiles_root = env_.store().roots.profiles_root;
  const fs::path kind_root = profiles_root / "claude-cli";
  auto check_next_start = [&](const std::string& point) {
    SCOPED_TRACE(point);
    auto r = bounded_ctl({"list_profiles"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::set<fs::path> listed;
    for (const json& p : json::parse(r.out)) {
      listed.insert(fs::path(p["dataDir"].get<std::string>()));
      if (p["name"] != "Imported") continue;
      EXPECT_EQ(read_file(fs::path(p["dataDir"].get<std::string>()) / "claude-home" / "agents" / "x.md"), "x");
    }
    std::set<fs::path> present;
    for (const auto& e : fs::directory_iterator(kind_root)) present.insert(e.path());
    std::set<fs::path> listed_present;
    for (const auto& p : listed)
      if (fs::exists(p)) listed_present.insert(p);
    EXPECT_EQ(present, listed_present) << "an unlisted folder is left";
    for (const auto& e : fs::directory_iterator(profiles_root))
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "work in progress is left: " << e.path();
  };
  for (const char* point : {"import-copied", "import-placed", "import-listed"}) {
    auto r =
        bounded_ctl({"create_profile", create_args("claude-cli", "Imported", true).dump()}, {std::string("VELMORA_TEST_STOP_AT=") + point});
    EXPECT_EQ(r.exit_code, 137) << point << ": " << r.err;
    check_next_start(point);
    const std::set<std::string> expected =
        std::string(point) == "import-listed" ? std::set<std::string>{"Imported"} : std::set<std::string>{};
    EXPECT_EQ(names_in(env_.profiles_json()), expected) << point;
  }
  for (const char* point : {"wipe-listed", "wipe-moved-aside"}) {
    const json work = create("claude-cli", std::string("Wiped ") + point);
    const fs::path data = work["dataDir"].get<std::string>();
    write_file(data / ".credentials.json", "token");
    auto r = bounded_ctl({"delete_profile", json{{"id", work["id"]}, {"wipeData", true}}.dump()},
                         {std::string("VELMORA_TEST_STOP_AT=") + point});
    EXPECT_EQ(r.exit_code, 137) << point << ": " << r.err;
    check_next_start(point);
    EXPECT_FALSE(fs::exists(data)) << point << ": the wipe was not finished";
  }
  EXPECT_EQ(names_in(env_.profiles_json()), std::set<std::string>{"Imported"});
}

TEST_F(Durability, AKilledRestoreIsFinishedAndAKilledBackupDeletionLeavesNoHalfBackup) {
  const json work = create("codex-cli", "Work");
  const std::string id = work["id"];
  const fs::path data = work["dataDir"].get<std::string>();
  write_file(data / "auth.json", "first");
  write_file(data / "sessions" / "a.json", "a");
  auto r = env_.ctl("reset_profile_login", json{{"id", id}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string first_backup = r.value()["backupPath"];
  write_file(data / "auth.json", "second");

  // Killed between moving the current data aside and moving the backup in.
  r = bounded_ctl({"restore_login_backup", json{{"id", id}, {"backupPath", first_backup}}.dump()},
                  {"VELMORA_TEST_STOP_AT=restore-between-renames"});
  ASSERT_EQ(r.exit_code, 137) << r.err;
  EXPECT_FALSE(fs::exists(data));
  // The next start finishes it: the chosen backup is the data, the previous data a backup.
  r = bounded_ctl({"list_login_backups", json{{"id", id}}.dump()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(data / "auth.json"), "first");
  EXPECT_EQ(read_file(data / "sessions" / "a.json"), "a");
  const json listed = json::parse(r.out);
  ASSERT_EQ(listed.size(), 1u) << r.out;
  const std::string second_backup = listed[0]["path"];
  EXPECT_EQ(read_file(fs::path(second_backup) / "auth.json"), "second");
  EXPECT_TRUE(entries_starting(env_.store().roots.profiles_root, ".").empty());

  // A deletion killed part-way: the backup is no longer listed, and the next start removes
  // what is left of it.
  r = bounded_ctl({"delete_login_backup", json{{"id", id}, {"backupPath", second_backup}}.dump()},
                  {"VELMORA_TEST_STOP_AT=backup-moved-aside"});
  ASSERT_EQ(r.exit_code, 137) << r.err;
  EXPECT_FALSE(fs::exists(second_backup));
  r = bounded_ctl({"list_login_backups", json{{"id", id}}.dump()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(json::parse(r.out), json::array());
  EXPECT_TRUE(fs::is_empty(fs::path(second_backup).parent_path())) << "a half backup is left";
}

TEST_F(Durability, WorkInProgressOfALaterProcessWithTheSamePidIsAbandoned) {
  const fs::path kind_root = env_.store().roots.profiles_root / "claude-cli";
  // This test's process is alive: its pid with its own start time is work going on, with
  // another start time it is an earlier process's, whose pid was given to this one.
  const auto pid = std::to_string(::getpid());
  const auto start = *platform::process_start_time(static_cast<std::uint32_t>(::getpid()));
  const fs::path live = kind_root / (".importing-" + pid + "." + std::to_string(start) + "-id-0123456789abcdef");
  const fs::path reused = kind_root / (".importing-" + pid + "." + std::to_string(start + 1) + "-id-0123456789abcdef");
  const fs::path old_style = kind_root / (".importing-" + pid + "-id-0123456789abcdef");
  for (const auto& p : {live, reused, old_style}) write_file(p / "settings.json", "{}");
  auto r = bounded_ctl({"list_profiles"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_TRUE(fs::exists(old_style)) << "a name without a start time is judged by its pid";
}

TEST_F(Durability, TheStartUpSweepWaitsForTheListsLockBeforeJudgingFolders) {
  create("claude-cli", "Work");
  const fs::path placed = env_.store().roots.profiles_root / "claude-cli" / "being-created";
  fs::create_directories(placed);
  // Another process holds the list's lock: it may be placing this folder and about to save
  // the list that names it.
  hold_lock(env_.app_root() / "profiles.json.lock");
  auto r = bounded_ctl({"which", "--short"});
  EXPECT_TRUE(fs::exists(placed)) << "swept without the list's lock";
}

TEST_F(Durability, ACancelledImportStopsWithinAFileAndLeavesNothing) {
  // One large file: the cancel must be answered inside it, not after it.
  write_file(env_.home() / ".claude" / "big.bin", std::string(8 << 20, 'x'));
  write_file(env_.home() / ".claude" / "settings.json", "{}");
  auto ctx = make_ctx(env_);
  std::uint64_t last = 0, total = 0;
  auto created =
      create_profile(*ctx, {AppKind::ClaudeCli, "Imported", ProfileColor::Blue, true}, [&](std::uint64_t copied, std::uint64_t all) {
        last = copied;
        total = all;
        if (copied > 0) cancel_import(*ctx);
      });
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "import cancelled");
  EXPECT_LT(last, total) << "the copy ran to the end";
  EXPECT_TRUE(names_in(env_.profiles_json()).empty());
  EXPECT_TRUE(fs::is_empty(env_.store().roots.profiles_root / "claude-cli"));
  // The next import is not stopped by the old cancel.
  auto again = create_profile(*ctx, {AppKind::ClaudeCli, "Imported", ProfileColor::Blue, true});
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(fs::file_size(fs::path(again->data_dir) / "claude-home" / "big.bin"), 8U << 20);
}

TEST_F(Durability, FoldersNoProfileOwnsAreRemovedWhenEmptyAndOtherwiseReported) {
  const json work = create("claude-cli", "Work");
  const fs::path kind_root = env_.store().roots.profiles_root / "claude-cli";
  fs::create_directories(kind_root / "left-empty");
  write_file(kind_root / "left-with-data" / "notes.txt", "keep me");
  auto r = bounded_ctl({"diagnostics"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(kind_root / "left-empty"));
  EXPECT_EQ(read_file(kind_root / "left-with-data" / "notes.txt"), "keep me");
  EXPECT_TRUE(fs::exists(work["dataDir"].get<std::string>()));
  const json unowned = json::parse(r.out)["unownedFolders"];
  EXPECT_EQ(unowned, json::array({(kind_root / "left-with-data").string()}));
}

TEST_F(Durability, FifosAndDamagedFilesAreRefusedOrKeptNeverHungOnOrOverwritten) {
  fs::create_directories(env_.app_root());
  // A FIFO as the list: a clear stop naming it.
  ASSERT_EQ(::mkfifo(env_.profiles_json().c_str(), 0600), 0);
  auto r = bounded_ctl({"list_profiles"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.err.find(env_.profiles_json().string() + " is not a regular file"), std::string::npos) << r.err;
  fs::remove(env_.profiles_json());

  // A FIFO as the preferences: the defaults, and a line that says why.
  const fs::path prefs = env_.app_root() / "preferences.json";
  ASSERT_EQ(::mkfifo(prefs.c_str(), 0600), 0);
  r = bounded_ctl({"get_preferences"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
  fs::remove(prefs);

  // Damaged preferences are set aside before any save can overwrite them.
  const std::string damaged[] = {"{\"theme\":\"dark\",\"language\":\"xx\"}", "{\"theme\":\"dark\xff\"}", "{\"theme\": // mine\n\"dark\"}"};
  for (const auto& bytes : damaged) {
    write_file(prefs, bytes);
    r = bounded_ctl({"update_preferences", json{{"preferences", {{"theme", "light"}}}}.dump()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("cannot be used"), std::string::npos) << r.err;
    auto copies = entries_starting(env_.app_root(), "preferences.json.damaged-");
    ASSERT_EQ(copies.size(), 1u) << bytes;
    EXPECT_EQ(read_file(copies[0]), bytes);
    fs::remove(copies[0]);
  }
}

TEST_F(Durability, AHandEditedListWithARepeatedIdIsRefusedByName) {
  const json work = create("claude-cli", "Work");
  const std::string id = work["id"];
  const json saved = json::parse(read_file(env_.profiles_json()));
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bare = id;
  std::erase(bare, '-');
  // One id however it is spelled: the same text, another case, braces, no hyphens.
  for (const std::string& twin_id : {id, upper, "{" + upper + "}", bare}) {
    SCOPED_TRACE(twin_id);
    json list = saved;
    json twin = list[0];
    twin["name"] = "Twin";
    twin["id"] = twin_id;
    list.push_back(twin);
    write_file(env_.profiles_json(), list.dump(2));
    auto r = bounded_ctl({"list_profiles"});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find("duplicate profile id " + id), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace velmora
