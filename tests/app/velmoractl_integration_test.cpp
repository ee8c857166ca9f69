// velmoractl as a black box: every command of the back-end core, the two modes, events,
// fatal start-up, and bad input that must get its exact text and change nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/kinds.h"
#include "support/test_env.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::CtlResult;
using velmora::testing::read_file;
using velmora::testing::ScopedEnv;
using velmora::testing::TestEnv;
using velmora::testing::wait_until;
using velmora::testing::write_file;

// Each test runs velmoractl against its own temporary environment and reads back its replies, its
// exit status and the files it leaves. Calls through ok and err hand over one command each, so
// what a later call sees must have reached the disk, while ctl_lines feeds several requests to one
// process and can also show what lives only in memory.
class Velmoractl : public ::testing::Test {
 protected:
  TestEnv env_;

  // Runs a command that must succeed and returns the value of its reply. The count of newlines
  // checks that the reply is a single line, however large the value is.
  json ok(const std::string& cmd, const std::optional<json>& args = std::nullopt) {
    auto r = env_.ctl(cmd, args);
    EXPECT_EQ(r.exit_code, 0) << cmd << ": " << r.out << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line: " << r.out;
    return r.value();
  }
  // Runs a command that must be refused: status 1 and a JSON string as the reply. If the reply is
  // something else, the raw output is returned, so the caller's comparison shows what came
  // instead.
  std::string err(const std::string& cmd, const std::optional<json>& args = std::nullopt) {
    auto r = env_.ctl(cmd, args);
    EXPECT_EQ(r.exit_code, 1) << cmd << ": " << r.out;
    auto v = r.value();
    EXPECT_TRUE(v.is_string()) << r.out;
    return v.is_string() ? v.get<std::string>() : r.out;
  }
  // The defaults suit tests that need just a profile. Names must differ within a kind, so callers
  // that create several pass different names or kinds.
  json create(const std::string& name, const std::string& kind = "claude", const std::string& color = "blue") {
    return ok("create_profile", json{{"args", {{"appKind", kind}, {"name", name}, {"color", color}}}});
  }
  // Everything Velmora keeps on disk, to show that a rejected request changed nothing.
  std::string disk_state() {
    std::string s;
    // Before a first start there is no folder yet, and the iterator below would throw on a missing
    // path.
    if (!fs::exists(env_.app_root())) return s;
    for (const auto& e : fs::recursive_directory_iterator(env_.app_root())) {
      // Paths are noted for folders as well as files, so even a new empty folder makes the state
      // differ.
      s += e.path().string() + "\n";
      if (e.is_regular_file()) s += read_file(e.path()) + "\n";
    }
    return s;
  }
};

TEST_F(Velmoractl, ShellStateOnAFirstStartCreatesTheRoots) {
  // The very first command of a fresh home. Reading the state is enough to create the folders
  // checked below.
  const json state = ok("get_shell_state");
  EXPECT_EQ(state["platform"], "linux");
  EXPECT_EQ(state["appSupportRoot"], env_.app_root().string());
  EXPECT_EQ(state["configPath"], env_.profiles_json().string());
  ASSERT_EQ(state["apps"].size(), 4u);
  std::vector<std::string> keys;
  // Collecting the keys in the order they arrive checks their order as well as their names.
  for (const auto& [k, v] : state.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"platform", "appSupportRoot", "configPath", "apps"}));
  for (const auto& dir : {env_.app_root(), env_.app_root() / "Profiles", env_.app_root() / "Profile Backups", env_.wrappers_root()})
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
  EXPECT_FALSE(fs::exists(env_.profiles_json()));  // nothing is written until something changes
  EXPECT_EQ(ok("list_supported_apps"), state["apps"]);
}

TEST_F(Velmoractl, ProfileLifecycle) {
  EXPECT_EQ(ok("list_profiles"), json::array());
  const json work = create("Work");
  const json personal = create("Personal", "claude", "green");
  // Names are unique per kind, so a second Work is accepted here.
  const json cli = create("Work", "claude-cli", "orange");  // same name, other kind
  const std::string id = work["id"];
  EXPECT_TRUE(fs::is_directory(work["dataDir"].get<std::string>()));
  // The folder is named after the kind and the id. The display name plays no part in the path.
  EXPECT_EQ(work["dataDir"], (env_.app_root() / "Profiles" / "claude" / id).string());

  // Spaces and the newline around the name are trimmed, so "  Job\n" is stored as "Job".
  json renamed = ok("rename_profile", json{{"id", id}, {"name", "  Job\n"}});
  EXPECT_EQ(renamed["name"], "Job");
  // The running state belongs to the listing, where it is worked out from live processes. The
  // reply to a rename carries the profile without it.
  EXPECT_FALSE(renamed.contains("isRunning"));
  json recoloured = ok("update_profile_color", json{{"id", id}, {"color", "purple"}});
  EXPECT_EQ(recoloured["color"], "purple");

  // The new order covers the claude profiles alone. The claude-cli one is not named in the request
  // and still comes third.
  EXPECT_EQ(ok("reorder_profiles", json{{"kind", "claude"}, {"orderedIds", {personal["id"], id}}}), nullptr);
  json listed = ok("list_profiles");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["name"], "Personal");
  EXPECT_EQ(listed[1]["name"], "Job");
  EXPECT_EQ(listed[2]["appKind"], "claude-cli");

  // Without wipeData the profile leaves the list but its folder stays on disk. With it, as in the
  // next delete, the folder goes too.
  EXPECT_EQ(ok("delete_profile", json{{"id", personal["id"]}, {"wipeData", false}}), nullptr);
  EXPECT_TRUE(fs::exists(personal["dataDir"].get<std::string>()));
  EXPECT_EQ(ok("delete_profile", json{{"id", cli["id"]}, {"wipeData", true}}), nullptr);
  EXPECT_FALSE(fs::exists(cli["dataDir"].get<std::string>()));
  listed = ok("list_profiles");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  // Deleting the same id again is an error, not a silent success.
  EXPECT_EQ(err("delete_profile", json{{"id", personal["id"]}, {"wipeData", false}}), "profile not found");
}

TEST_F(Velmoractl, StdinModeKeepsHistoryAndPreferencesInOneProcess) {
  // Nine lines go in and eight replies come out, because the empty line is skipped without an
  // answer. From there on the reply index is one behind the request index: the second list_history
  // is the seventh line sent and answers as lines[5].
  const auto r = env_.ctl_lines({
      R"({"cmd": "create_profile", "args": {"args": {"appKind": "codex", "name": "A", "color": "gray", "importDefaultData": true}}})",
      R"({"cmd": "update_profile_color", "args": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "color": "blue"}})",
      R"(not json)",
      R"({"cmd": "list_history"})",
      R"({"cmd": "clear_history"})",
      "",
      R"({"cmd": "list_history", "args": null})",
      R"({"cmd": "nope"})",
      R"({"args": {}})",
  });
  // Refused requests in between do not change the exit status of this mode, unlike the one-command
  // form, which ends with 1.
  EXPECT_EQ(r.exit_code, 0);
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0]["ok"]["name"], "A");
  EXPECT_EQ(lines[1], json({{"err", "profile not found"}}));
  // A line that is not JSON gets an error of its own, and the requests after it are still served.
  EXPECT_TRUE(lines[2].contains("err"));
  // One entry, from the create. The colour change for an unknown id failed and left no trace in
  // the history.
  ASSERT_EQ(lines[3]["ok"].size(), 1u);
  const json entry = lines[3]["ok"][0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : entry.items()) keys.push_back(k);
  // The English message as it always read, then what the page words in its own language.
  EXPECT_EQ(keys, (std::vector<std::string>{"at", "kind", "profileName", "message", "event", "parts"}));
  EXPECT_EQ(entry["kind"], "created");
  EXPECT_EQ(entry["message"], "created Codex profile (imported default data)");
  EXPECT_EQ(entry["event"], "created-imported");
  EXPECT_EQ(entry["parts"], json::array({"Codex"}));
  EXPECT_EQ(lines[4], json({{"ok", nullptr}}));
  // Empty after clear_history. This request also shows that args may be null.
  EXPECT_EQ(lines[5], json({{"ok", json::array()}}));
  EXPECT_EQ(lines[6], json({{"err", "Command nope not found"}}));
  // A request without cmd is answered with an error too.
  EXPECT_TRUE(lines[7].contains("err"));
  // Events go to standard error, around the import.
  EXPECT_NE(r.err.find("event profile-import-busy true\nevent profile-import-busy false\n"), std::string::npos) << r.err;
}

TEST_F(Velmoractl, PreferencesPersistBetweenRuns) {
  // A first start speaks the system's language.
  const ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
  const json defaults = ok("get_preferences");
  // Comparing the dumped text pins the order of the keys along with the values.
  EXPECT_EQ(
      defaults.dump(),
      R"({"theme":"system","autoGenerateWrappers":true,"language":"zh","firstRunCompleted":false,)"
      R"("globalShortcutsEnabled":true,"lastLaunchedProfileId":null,"autoPurgeCacheOnStop":false,"profileCommandsEnabled":false,"startAtLogin":false})");
  // Two settings are sent and the reply is the complete set. The next command must return that
  // same set, which it can only have from disk.
  const json stored = ok("update_preferences", json{{"preferences", {{"language", "ja"}, {"autoPurgeCacheOnStop", true}}}});
  EXPECT_EQ(stored["language"], "ja");
  EXPECT_EQ(ok("get_preferences"), stored);
  EXPECT_TRUE(fs::exists(env_.app_root() / "preferences.json"));
}

TEST_F(Velmoractl, DiscoveryAndInstallation) {
  // No application has been put into the test environment yet, so nothing is found. A missing one
  // is null or an empty list, not an error.
  EXPECT_EQ(ok("list_installed_apps"), json::array());
  EXPECT_EQ(ok("locate_app", json{{"kind", "codex-cli"}}), nullptr);
  // What the script prints when run becomes the version. For a command-line tool the application
  // path and the executable path are the same file.
  const auto codex = env_.write_script("codex", "echo 'codex-cli 0.46.0'");
  const json located = ok("locate_app", json{{"kind", "codex-cli"}});
  EXPECT_EQ(located.dump(),
            json({{"kind", "codex-cli"}, {"appPath", codex.string()}, {"executablePath", codex.string()}, {"version", "codex-cli 0.46.0"}})
                .dump());
  EXPECT_EQ(ok("list_installed_apps"), json::array({located}));

  // The install command is meant to open in a terminal. TERMINAL points to a fake one that leaves
  // a record instead, so no real npm installation is started.
  const auto terminal = env_.install_fake_app("xterm");
  const auto record = env_.root() / "term.json";
  platform::set_env_var("TERMINAL", terminal.string());
  platform::set_env_var("VELMORA_FAKE_RECORD", record.string());
  platform::set_env_var("VELMORA_FAKE_ONESHOT", "1");
  // Both requests go to one process, so the second can read the history entry made by the first.
  const auto r = env_.ctl_lines({R"({"cmd":"install_cli","args":{"kind":"codex-cli"}})", R"({"cmd":"list_history"})"});
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 2u);
  // The reply is the command line itself. It says that the installation was started, not that it
  // has finished.
  EXPECT_EQ(lines[0], json({{"ok", "npm install -g @openai/codex"}}));
  EXPECT_EQ(lines[1]["ok"][0]["message"], "started install: npm install -g @openai/codex");
  // An installation belongs to no profile, so the name is null.
  EXPECT_EQ(lines[1]["ok"][0]["profileName"], nullptr);
  EXPECT_EQ(lines[1]["ok"][0]["kind"], "officialopened");
  // The terminal runs on its own and may write its record after velmoractl has answered, hence the
  // wait.
  EXPECT_TRUE(wait_until([&] { return fs::exists(record); }));
  EXPECT_EQ(err("install_cli", json{{"kind", "claude"}}), "Claude Desktop has no install command");
}

TEST_F(Velmoractl, RunningInstancesMetadataAndDiagnostics) {
  const json a = create("A"), b = create("B");
  create("C", "codex");
  const auto app = env_.install_fake_app("claude");
  // The data folder on the command line is what ties the process to profile A. The fake also
  // starts a child process, as a real desktop application would.
  const auto pid = env_.start(app, {"--user-data-dir=" + a["dataDir"].get<std::string>(), "--children", "1"});
  // Going on before the child exists would make the counts below pass without testing that
  // children are left out.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& r : platform::list_processes())
      if (r.parent_pid == pid) return true;
    return false;
  }));

  const json instances = ok("list_running_instances");
  const auto mine = std::find_if(instances.begin(), instances.end(), [&](const json& i) { return i["pid"] == pid; });
  ASSERT_NE(mine, instances.end());
  // The instance is reported with the pid that was started, not that of its child.
  EXPECT_EQ(mine->dump(), json({{"pid", pid}, {"dataDir", a["dataDir"]}}).dump());

  const json listed = ok("list_profiles");
  EXPECT_EQ(listed[0]["isRunning"], true);
  // B is of the same kind and the same application is running, but with another data folder.
  EXPECT_EQ(listed[1]["isRunning"], false);

  const json meta = ok("app_metadata");
  // Three profiles are counted across both kinds, A and B for claude and C for codex. One instance
  // is running although the fake has a child as well.
  EXPECT_EQ(meta.dump(), json({{"version", "1.1.5"},
                               {"platform", "linux"},
                               {"appSupportRoot", env_.app_root().string()},
                               {"profilesConfig", env_.profiles_json().string()},
                               {"profilesRoot", (env_.app_root() / "Profiles").string()},
                               {"wrappersRoot", env_.wrappers_root().string()},
                               {"backupsRoot", (env_.app_root() / "Profile Backups").string()},
                               {"profileCount", 3},
                               {"runningCount", 1}})
                             .dump());

  const json diag = ok("diagnostics");
  std::vector<std::string> keys;
  for (const auto& [k, v] : diag.items()) keys.push_back(k);
  // The specified three, then the folders under Profiles that no profile owns (none here),
  // the variables that override console logins and account-wide link handlers.
  EXPECT_EQ(keys, (std::vector<std::string>{"metadata", "installedApps", "runningInstances", "unownedFolders", "loginOverrides",
                                            "accountUrlHandlers"}));
  EXPECT_EQ(diag["unownedFolders"], json::array());
  EXPECT_EQ(diag["accountUrlHandlers"], json::array());
  // Diagnostics must carry the same metadata as the separate command, since nothing changed
  // between the two calls.
  EXPECT_EQ(diag["metadata"], meta);
  // The fake on PATH as "claude" answers --version, so it passes for the command-line tool;
  // it is not a desktop installation.
  EXPECT_EQ(
      diag["installedApps"].dump(),
      json::array({{{"kind", "claude-cli"}, {"appPath", app.string()}, {"executablePath", app.string()}, {"version", "9.9.9 (fake)"}}})
          .dump());
  EXPECT_TRUE(
      std::any_of(diag["runningInstances"].begin(), diag["runningInstances"].end(), [&](const json& i) { return i["pid"] == pid; }));

  // Claude Code registers its link handler for the whole account, without any profile's
  // variable: links then open the default setup, which Diagnostics says.
  const fs::path handler = env_.home() / ".local" / "share" / "applications" / "claude-code-url-handler.desktop";
  write_file(handler, "[Desktop Entry]\nExec=claude --handle-uri %u\n");
  EXPECT_EQ(ok("diagnostics")["accountUrlHandlers"], json::array({{{"appKind", "claude-cli"}, {"path", handler.string()}}}));

  // A list file removed behind the program's back is an empty list.
  fs::remove(env_.profiles_json());
  // The count drops from 3 to 0 and the command still succeeds. A list that exists but is damaged
  // is treated differently and stops the start.
  EXPECT_EQ(ok("app_metadata")["profileCount"], 0);
}

TEST_F(Velmoractl, BadInputGetsItsTextAndChangesNothing) {
  const json work = create("Work");
  const std::string id = work["id"];
  // The start of the message for a character that cannot be in a UUID. Each case adds the
  // character and its position, counted from 1.
  const std::string uuid_chars = "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found ";
  // Six spellings are accepted for a kind, and the message must list them in this order.
  const std::string kinds = "expected one of `claude`, `claude-desktop`, `claude-cli`, `codex`, `codex-desktop`, `codex-cli`";
  // One request and the exact error text it must get.
  struct Case {
    std::string cmd;
    json args;
    std::string text;
  };
  // Some texts follow from the input. "abc" has three characters, hence found 3. An id starting
  // with "zz" and the text "nope" both fail at their first character, hence at 1. Names made of
  // control characters are empty once these are removed. "work" clashes with the existing "Work"
  // because case is ignored, and the message quotes the name as it was sent. Colours, kinds and
  // themes do mind case, so "Orange", "Claude" and "Dark" are unknown variants.
  const Case cases[] = {
      {"rename_profile", {{"name", "x"}}, "invalid args `id` for command `rename_profile`: command rename_profile missing required key id"},
      {"rename_profile",
       {{"id", id}},
       "invalid args `name` for command `rename_profile`: command rename_profile missing required key name"},
      {"rename_profile",
       {{"id", id}, {"name", 5}},
       "invalid args `name` for command `rename_profile`: invalid type: integer `5`, expected a string"},
      {"rename_profile",
       {{"id", id}, {"name", nullptr}},
       "invalid args `name` for command `rename_profile`: invalid type: null, expected a string"},
      {"rename_profile",
       {{"id", "abc"}, {"name", "x"}},
       "invalid args `id` for command `rename_profile`: UUID parsing failed: invalid length: expected length 32 for simple format, found "
       "3"},
      {"rename_profile",
       {{"id", "zz" + id.substr(2)}, {"name", "x"}},
       "invalid args `id` for command `rename_profile`: UUID parsing failed: " + uuid_chars + "`z` at 1"},
      {"rename_profile",
       {{"id", 42}, {"name", "x"}},
       "invalid args `id` for command `rename_profile`: invalid type: integer `42`, expected a formatted UUID string"},
      {"rename_profile", {{"id", id}, {"name", "\x01\x02\x7f\u0085"}}, "profile name cannot be empty"},
      {"update_profile_color",
       {{"id", id}, {"color", "Orange"}},
       "invalid args `color` for command `update_profile_color`: unknown variant `Orange`, expected one of `orange`, `blue`, `green`, "
       "`purple`, `gray`"},
      {"update_profile_color",
       {{"id", id}, {"color", json::array()}},
       "invalid args `color` for command `update_profile_color`: invalid type: sequence, expected string or map"},
      {"delete_profile",
       {{"id", id}},
       "invalid args `wipeData` for command `delete_profile`: command delete_profile missing required key wipeData"},
      {"delete_profile",
       {{"id", id}, {"wipeData", "true"}},
       "invalid args `wipeData` for command `delete_profile`: invalid type: string \"true\", expected a boolean"},
      {"reorder_profiles",
       {{"kind", "claude"}, {"orderedIds", id}},
       "invalid args `orderedIds` for command `reorder_profiles`: invalid type: string \"" + id + "\", expected a sequence"},
      {"reorder_profiles",
       {{"kind", "claude"}, {"orderedIds", {id, "nope"}}},
       "invalid args `orderedIds` for command `reorder_profiles`: UUID parsing failed: " + uuid_chars + "`n` at 1"},
      {"reorder_profiles",
       {{"kind", "Claude"}, {"orderedIds", json::array()}},
       "invalid args `kind` for command `reorder_profiles`: unknown variant `Claude`, " + kinds},
      {"locate_app", json::object(), "invalid args `kind` for command `locate_app`: command locate_app missing required key kind"},
      {"install_cli",
       {{"kind", "npm; rm -rf ~"}},
       "invalid args `kind` for command `install_cli`: unknown variant `npm; rm -rf ~`, " + kinds},
      {"create_profile",
       {{"args", {{"appKind", "claude"}, {"name", "X"}, {"color", "teal"}}}},
       "invalid args `args` for command `create_profile`: unknown variant `teal`, expected one of `orange`, `blue`, `green`, `purple`, "
       "`gray`"},
      {"create_profile",
       {{"args", {{"appKind", "claude"}, {"color", "blue"}}}},
       "invalid args `args` for command `create_profile`: missing field `name`"},
      {"create_profile", {{"args", {{"appKind", "claude"}, {"name", "work"}, {"color", "blue"}}}}, "a profile named 'work' already exists"},
      {"create_profile", {{"args", {{"appKind", "claude"}, {"name", "\n\r\x1b"}, {"color", "blue"}}}}, "profile name cannot be empty"},
      {"create_profile", json::object(),
       "invalid args `args` for command `create_profile`: command create_profile missing required key args"},
      {"update_preferences",
       {{"preferences", {{"theme", "Dark"}}}},
       "invalid args `preferences` for command `update_preferences`: unknown variant `Dark`, expected one of `light`, `dark`, `system`"},
      {"update_preferences",
       {{"preferences", {{"firstRunCompleted", 1}}}},
       "invalid args `preferences` for command `update_preferences`: invalid type: integer `1`, expected a boolean"},
      {"list_profile", json::object(), "Command list_profile not found"},
  };
  // Taken after the valid create above, so the state includes that profile and its folder, and any
  // later difference comes from a refused request.
  const std::string before = disk_state();
  std::vector<std::string> lines;
  // All cases go through one process, which also shows that an error does not spoil the requests
  // after it.
  for (const auto& c : cases) lines.push_back(json({{"cmd", c.cmd}, {"args", c.args}}).dump());
  const auto r = env_.ctl_lines(lines);
  const auto replies = r.lines();
  // The loop below pairs replies with cases by position, so it must not start unless the counts
  // agree.
  ASSERT_EQ(replies.size(), lines.size()) << r.out;
  std::size_t i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(replies[i], json({{"err", c.text}})) << c.cmd << " " << c.args.dump();
    ++i;
  }
  EXPECT_EQ(disk_state(), before);
  // A refused request may not announce anything on standard error either.
  EXPECT_EQ(r.err.find("event"), std::string::npos);

  // Same for the one-command form: text as a JSON string, exit status 1.
  EXPECT_EQ(err("update_profile_color", json{{"id", id}, {"color", "grey"}}),
            "invalid args `color` for command `update_profile_color`: unknown variant `grey`, expected one of `orange`, `blue`, `green`, "
            "`purple`, `gray`");
  EXPECT_EQ(disk_state(), before);
}

TEST_F(Velmoractl, HugeNamesAreKeptWhole) {
  // 65,536 characters. The helpers still expect the reply on a single line, and the name must come
  // back without being cut, both at once and from disk.
  const std::string huge(64 * 1024, 'n');
  const json p = create(huge);
  EXPECT_EQ(p["name"], huge);
  EXPECT_EQ(ok("list_profiles")[0]["name"], huge);
}

TEST_F(Velmoractl, MalformedCommandLinesAndUnknownNames) {
  // Arguments that cannot be parsed give status 1 and a JSON string, like any refused command. Too
  // many words on the command line, at the end of this test, give status 2.
  auto r = env_.ctl_raw({"list_profiles", "{not json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.value().is_string());
  // Valid JSON, but an array where an object is required.
  r = env_.ctl_raw({"list_profiles", "[1]"});
  EXPECT_EQ(r.exit_code, 1);
  // Nested deeper than any reader accepts: refused, on the command line and as a request
  // line (the process answers and carries on), never a stack overflow.
  const auto deep = [](std::size_t n) { return "{\"x\": " + std::string(n, '[') + std::string(n, ']') + "}"; };
  // 60,000 levels make about 120,000 bytes, which still fits into a single argument on Linux,
  // where the limit is 128 KiB. Request lines have no such limit, so the next case can go deeper.
  r = env_.ctl_raw({"list_profiles", deep(60'000)});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.value(), "invalid request: JSON-ARGS must be a JSON object");
  // The second, ordinary request proves that the process survived the first.
  r = env_.ctl_lines({"{\"cmd\": \"list_profiles\", \"args\": " + deep(200'000) + "}", R"({"cmd": "list_profiles"})"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = r.lines();
  // The output is cut in the failure message because it could be very long.
  ASSERT_EQ(lines.size(), 2u) << r.out.substr(0, 200);
  EXPECT_EQ(lines[0], json({{"err", "invalid request: not valid JSON"}}));
  EXPECT_EQ(lines[1], json({{"ok", json::array()}}));
  EXPECT_EQ(err("reveal_everything"), "Command reveal_everything not found");
  EXPECT_EQ(env_.ctl_raw({"a", "{}", "extra"}).exit_code, 2);
}

// The kinds velmoractl names in its help and its errors are the kinds table's, all of them.
TEST_F(Velmoractl, TheKindsItOffersAreTheKindsTable) {
  std::string choices;
  for (std::size_t i = 0; i < kKindCount; ++i) {
    // Commas between the names and "or" before the last, so that a, b and c become "a, b or c".
    if (i > 0) choices += i + 1 == kKindCount ? " or " : ", ";
    choices += wire_name(kAllKinds[i]);
  }
  auto help = env_.ctl_raw({"--help"});
  // The semicolon after the list makes the check exact: a further name at the end of the help text
  // would not match.
  EXPECT_NE(help.out.find("KIND: " + choices + ";"), std::string::npos) << help.out;
  auto refused = env_.ctl_raw({"default", "no-such-kind"});
  EXPECT_EQ(refused.exit_code, 2);
  // Both streams are joined, so the test does not depend on which of them carries the message.
  EXPECT_NE((refused.out + refused.err).find("choose " + choices), std::string::npos) << refused.out << refused.err;
}

TEST_F(Velmoractl, DamagedListStopsStartUpAndIsLeftAlone) {
  // A JSON text that breaks off in the middle, as after an interrupted write.
  write_file(env_.profiles_json(), "[{\"id\": ");
  const auto r = env_.ctl("list_profiles");
  // A failed start has its own status, apart from 1 for a refused command and 2 for a wrong
  // command line. Nothing goes to standard output, so a caller cannot take the message for a
  // reply.
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("failed to initialize Velmora profile store: ")) << r.err;
  // The damaged file must stay byte for byte as it was, so that its content can still be rescued.
  EXPECT_EQ(read_file(env_.profiles_json()), "[{\"id\": ");
}

}  // namespace
}  // namespace velmora
