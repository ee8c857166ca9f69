// The dispatcher's mechanics: routing, one reply per request, inline versus pooled, error
// texts passed through unchanged, the failure texts, and the shell side effects.
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/app_ctx.h"
#include "app/commands.h"
#include "app/startup.h"
#include "base/worker_pool.h"
#include "support/fake_shell.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::FakeShell;

// Each test drives a real backend through dispatch_command or a helper that waits for the reply,
// then checks the reply, the calls the fake shell recorded and, in places, the files on disk. The
// members are built top to bottom, and that order matters: env_ stands before the backend starts,
// and pool_ exists before shell_ takes it. Teardown runs the other way, so the pool is gone before
// the context its work uses.
class Dispatcher : public ::testing::Test {
 protected:
  velmora::testing::TestEnv env_;
  std::unique_ptr<AppCtx> ctx_ = start_backend_or_exit();
  WorkerPool pool_{2};
  FakeShell shell_{pool_};

  DispatchEnv denv() { return {*ctx_, shell_, pool_}; }
  // Blocks until the reply is there, so a test can treat inline, ordered and pooled commands
  // alike. Tests about threads or reply counts call dispatch_command themselves.
  Reply call(const std::string& name, json args = json::object()) { return dispatch_and_wait(denv(), name, std::move(args)); }
  json create(const std::string& name, const std::string& kind = "claude") {
    auto r = call("create_profile", {{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}}}});
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and cannot stand in a
    // function that returns json. After a failure the test goes on with whatever value the reply
    // held.
    EXPECT_TRUE(r.ok) << r.error;
    return r.value;
  }
};

// Twelve renames of one profile are queued without waiting in between. The pool has two workers,
// so only the ordered lane keeps a later rename from overtaking an earlier one.
TEST_F(Dispatcher, ChangesOnTheOrderedLaneLandInTheOrderTheyWereAsked) {
  const json p = create("Work");
  std::atomic<int> replies{0};
  std::vector<std::string> answered;
  std::mutex mu;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "Name " + std::to_string(i);
    // The name is captured by value because the loop variable is gone before a queued reply may
    // run. The other captures are references, which hold only because wait_idle comes before the
    // end of the test.
    dispatch_command(denv(), {"rename_profile", {{"id", p["id"]}, {"name", name}}, [&, name](Reply r) {
                                EXPECT_TRUE(r.ok) << r.error;
                                std::lock_guard lock(mu);
                                answered.push_back(name);
                                replies.fetch_add(1);
                              }});
  }
  // Must come before the checks: they read the answers without the mutex, which is fine only once
  // no callback can still run.
  pool_.wait_idle();
  ASSERT_EQ(replies.load(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(answered[static_cast<std::size_t>(i)], "Name " + std::to_string(i));
  // The replies alone would not prove the order of the changes; the stored name must also be that
  // of the last request, number 11.
  EXPECT_EQ(call("list_profiles").value[0]["name"], "Name 11");
}

// Lookup is exact: a missing letter, other case, a trailing space and the empty name all miss. The
// false result is the only signal, since the callback is dropped uncalled; the waiting helper
// makes its own error reply from it.
TEST_F(Dispatcher, UnknownNamesAreLeftToTheShellAndNeverAnswered) {
  for (const std::string name : {"list_profile", "LIST_PROFILES", "list_profiles ", "", "listprofiles"}) {
    int replies = 0;
    EXPECT_FALSE(dispatch_command(denv(), {name, json::object(), [&](Reply) { ++replies; }})) << name;
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(find_command(name), nullptr);
  }
  EXPECT_EQ(dispatch_and_wait(denv(), "list_profile").error, "Command list_profile not found");
}

TEST_F(Dispatcher, EveryCommandAnswersExactlyOnceEvenWithoutArguments) {
  std::atomic<int> replies{0};
  std::size_t count = 0;
  for (const auto& entry : command_table()) {
    ++count;
    // With empty arguments, commands that need a key fail, yet a failure is a reply too. The
    // counter is atomic because inline commands answer on this thread and the others on workers.
    EXPECT_TRUE(dispatch_command(denv(), {std::string(entry.name), json::object(), [&](Reply) { replies.fetch_add(1); }})) << entry.name;
  }
  pool_.wait_idle();
  EXPECT_EQ(replies.load(), static_cast<int>(count));
}

TEST_F(Dispatcher, CommandsThatWaitForALockOrTheMachineRunOffTheCallersThread) {
  // Inline are the reads that need only the memory; copies, walks, probes and program
  // starts go to the pool; quick changes of the data files go to the ordered lane.
  const std::set<std::string_view> pooled{"create_profile",          "profile_data_size",    "purge_profile_cache", "purge_all_caches",
                                          "list_login_backups",      "delete_login_backup",  "login_backups_size",  "generate_wrapper",
                                          "regenerate_all_wrappers", "launch_profile",       "restart_profile",     "stop_profile",
                                          "reset_profile_login",     "restore_login_backup", "shared_setup_status", "use_shared_item",
                                          "folder_bindings",         "profile_usage",        "create_data_dir"};
  const std::set<std::string_view> ordered{"rename_profile",   "update_profile_color", "delete_profile",
                                           "reorder_profiles", "update_preferences",   "set_shared_setup",
                                           "bind_folder",      "unbind_folder",        "set_start_folder"};
  for (const auto& entry : command_table()) {
    // The ordered set is looked up first, then the pooled one, and a name in neither must be
    // inline. So stop_profile expects Pool, list_profiles expects Inline, and a new command that
    // is not inline has to be added to one of the sets.
    const RunsOn expected = ordered.contains(entry.name) ? RunsOn::Ordered : pooled.contains(entry.name) ? RunsOn::Pool : RunsOn::Inline;
    EXPECT_EQ(entry.runs_on, expected) << entry.name;
  }
  // An inline command answers before dispatch returns, on the caller's thread; a pooled
  // one answers later from a worker.
  std::thread::id inline_thread, pooled_thread;
  bool answered_inline = false;
  // Plain variables are enough here, as the callback runs on this thread before dispatch_command
  // returns.
  dispatch_command(denv(), {"list_profiles", json::object(), [&](Reply) {
                              inline_thread = std::this_thread::get_id();
                              answered_inline = true;
                            }});
  EXPECT_TRUE(answered_inline);
  EXPECT_EQ(inline_thread, std::this_thread::get_id());
  std::promise<void> done;
  // The thread id is stored before the promise is set, so the wait below makes it visible to this
  // thread before it is compared.
  dispatch_command(denv(), {"create_profile", {{"args", {{"appKind", "claude"}, {"name", "P"}, {"color", "blue"}}}}, [&](Reply) {
                              pooled_thread = std::this_thread::get_id();
                              done.set_value();
                            }});
  done.get_future().wait();
  EXPECT_NE(pooled_thread, std::this_thread::get_id());
}

// The texts stay exactly as they were; beside them a failure names its stable code and the
// values its text inserts, so the page can word it in the user's language.
TEST_F(Dispatcher, ErrorTextsReachTheCallerUnchangedWithTheirCodes) {
  // The profile that the duplicate case collides with: creating 'work' must fail against "Work",
  // so names are compared without regard to case.
  create("Work");
  struct Case {
    std::string cmd;
    json args;
    std::string text;
    std::string code;
    json params;
  };
  // The params hold just the values the text inserts, in order, and are an empty array when it
  // inserts none. The bind_folder case also pins an order of checks: its id belongs to no profile,
  // yet the relative folder is what gets reported.
  const Case cases[] = {
      {"rename_profile",
       {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"name", "x"}},
       "profile not found",
       "profile-not-found",
       json::array()},
      {"create_profile",
       {{"args", {{"appKind", "claude"}, {"name", "work"}, {"color", "gray"}}}},
       "a profile named 'work' already exists",
       "duplicate-name",
       {"work"}},
      {"create_profile",
       {{"args", {{"appKind", "claude"}, {"name", "  \t"}, {"color", "gray"}}}},
       "profile name cannot be empty",
       "empty-name",
       json::array()},
      // A failure of the text table arrives without any prefix, with its own code and values.
      {"install_cli", {{"kind", "claude"}}, "Claude Desktop has no install command", "no-install-command", {"Claude Desktop"}},
      {"install_cli", {{"kind", "codex-desktop"}}, "Codex has no install command", "no-install-command", {"Codex"}},
      {"bind_folder",
       {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"folder", "relative/dir"}},
       "choose a folder by its full path",
       "folder-not-absolute",
       json::array()},
      // Arguments that cannot be used name the command and the key, and the reader's reason.
      {"stop_profile",
       json::object(),
       "invalid args `id` for command `stop_profile`: command stop_profile missing required key id",
       "invalid-arguments",
       {"stop_profile", "id", "command stop_profile missing required key id"}},
  };
  for (const auto& c : cases) {
    auto r = call(c.cmd, c.args);
    EXPECT_FALSE(r.ok) << c.cmd;
    EXPECT_EQ(r.error, c.text) << c.cmd;
    EXPECT_EQ(r.code, c.code) << c.cmd;
    EXPECT_EQ(r.params, c.params) << c.cmd;
  }
}

// The request lists the name before the id, so the reported key follows the command's declaration
// and not the order in the request. In the second call orderedIds is no list, but the missing kind
// is declared earlier and wins.
TEST_F(Dispatcher, ArgumentsAreDecodedInCatalogueOrderAndTheFirstFailureWins) {
  // Both arguments are bad: the id (declared first) is reported.
  auto r = call("rename_profile", {{"name", 5}, {"id", "abc"}});
  EXPECT_EQ(
      r.error,
      "invalid args `id` for command `rename_profile`: UUID parsing failed: invalid length: expected length 32 for simple format, found 3");
  r = call("reorder_profiles", {{"orderedIds", "x"}});
  EXPECT_EQ(r.error, "invalid args `kind` for command `reorder_profiles`: command reorder_profiles missing required key kind");
}

TEST_F(Dispatcher, CreateProfileSignalsTheImportAndRefreshesTheTrayAfterSuccess) {
  auto r = call("create_profile", {{"args", {{"appKind", "codex-cli"}, {"name", "A"}, {"color", "gray"}, {"importDefaultData", true}}}});
  ASSERT_TRUE(r.ok) << r.error;
  // The whole call list is compared, so the order counts: the busy state ends before the tray is
  // refreshed. Without importDefaultData, as in the next creation, no busy events are sent.
  EXPECT_EQ(shell_.calls(), (std::vector<std::string>{"event profile-import-busy true", "event profile-import-busy false", "tray"}));

  shell_.clear();
  r = call("create_profile", {{"args", {{"appKind", "codex-cli"}, {"name", "B"}, {"color", "gray"}}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(shell_.calls(), (std::vector<std::string>{"tray"}));

  // A failed creation still ends the busy state and leaves the tray alone.
  shell_.clear();
  // The name "a" clashes with "A" from the first creation, so this fails after the busy state was
  // announced.
  r = call("create_profile", {{"args", {{"appKind", "codex-cli"}, {"name", "a"}, {"color", "gray"}, {"importDefaultData", true}}}});
  EXPECT_EQ(r.error, "a profile named 'a' already exists");
  EXPECT_EQ(shell_.calls(), (std::vector<std::string>{"event profile-import-busy true", "event profile-import-busy false"}));
}

TEST_F(Dispatcher, RevealingAMissingDataFolderSaysSoAndTheFolderCanBeCreatedAgain) {
  const json p = create("Gone");
  const fs::path dir = p["dataDir"].get<std::string>();
  // The folder goes behind the backend's back; the profile stays listed, which lets
  // create_data_dir find the path again from the id alone.
  fs::remove_all(dir);
  auto r = call("reveal_path", {{"path", dir.string()}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, "not-found");
  EXPECT_EQ(r.error, "no such file or folder: " + dir.string());

  r = call("create_data_dir", {{"id", p["id"]}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(fs::is_empty(dir));
  // Another profile's id, or none at all, creates nothing.
  r = call("create_data_dir", {{"id", "00000000-0000-4000-8000-000000000000"}});
  EXPECT_EQ(r.code, "profile-not-found");
}

// Uses a hand-made table entry to get a handler that throws. Calling run_command directly does the
// work on this thread despite RunsOn::Pool, so the reply can be checked without waiting.
TEST_F(Dispatcher, PooledWorkThatFailsAbnormallyAnswersWithItsJoinText) {
  const CommandEntry throwing{"purge_profile_cache", RunsOn::Pool, "purge", [](CommandCall& c) -> Result<json> {
                                // Held while the exception unwinds, which is what marks the mutex
                                // as poisoned for the second half of the test.
                                auto store = lock_recovering(c.ctx.profile_store);
                                throw std::runtime_error("disk vanished");
                              }};
  std::vector<Reply> replies;
  CommandRequest request{"purge_profile_cache", json::object(), [&](Reply r) { replies.push_back(std::move(r)); }};
  run_command(denv(), throwing, request);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  // Built from the entry's label and the exception's text: "purge", then " failed: ", then "disk
  // vanished". The same two values come back as params.
  EXPECT_EQ(replies[0].error, "purge failed: disk vanished");
  EXPECT_EQ(replies[0].code, "task-failed");
  EXPECT_EQ(replies[0].params, json({"purge", "disk vanished"}));

  // The lock it held is poisoned; the next command still works and says so on stderr.
  ::testing::internal::CaptureStderr();
  // list_profiles is inline, so the recovery message is written before the captured stderr is
  // collected.
  auto listed = call("list_profiles");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(listed.ok) << listed.error;
  EXPECT_NE(err.find("[velmora] recovered from poisoned mutex (a prior task panicked while holding the lock)"), std::string::npos);
}

// An update replaces the whole set of preferences, and the shell is called only when the resulting
// switch differs from the one before. The first update omits the switch, which then takes its
// default, on, as it already was.
TEST_F(Dispatcher, ShortcutsAreReappliedOnlyWhenTheirSwitchChanges) {
  auto r = call("update_preferences", {{"preferences", {{"theme", "dark"}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["theme"], "dark");
  EXPECT_TRUE(shell_.calls().empty());

  r = call("update_preferences", {{"preferences", {{"globalShortcutsEnabled", false}}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["theme"], "system");  // omitted members take their defaults
  EXPECT_EQ(shell_.calls(), (std::vector<std::string>{"shortcuts off"}));

  // Omitting the switch turns the shortcuts back on.
  r = call("update_preferences", {{"preferences", {{"theme", "light"}}}});
  ASSERT_TRUE(r.ok);
  // The recorded calls were not cleared since the last check, so the earlier "shortcuts off" is
  // still at the front.
  EXPECT_EQ(shell_.calls(), (std::vector<std::string>{"shortcuts off", "shortcuts on"}));
  EXPECT_EQ(call("get_preferences").value, r.value);
}

TEST_F(Dispatcher, ADamagedListFailsTheReadingCommandsOnlyAndStaysUntouched) {
  create("Work");
  // Cut off in the middle of an object, so parsing itself fails before any profile can be read.
  const std::string damaged = "[{\"id\": 1";
  velmora::testing::write_file(env_.profiles_json(), damaged);
  for (const std::string cmd : {"list_profiles", "app_metadata", "diagnostics"}) {
    auto r = call(cmd);
    EXPECT_FALSE(r.ok) << cmd;
    EXPECT_TRUE(r.error.starts_with("serialization error: ")) << cmd << ": " << r.error;
  }
  // These do not read the file.
  EXPECT_TRUE(call("get_shell_state").ok);
  EXPECT_TRUE(call("list_supported_apps").ok);
  // Neither the failed reads nor the other commands may rewrite the file, so what is left of the
  // user's list can still be recovered by hand.
  EXPECT_EQ(velmora::testing::read_file(env_.profiles_json()), damaged);
  EXPECT_EQ(lock_recovering(ctx_->profile_store)->profiles.size(), 1u);  // memory kept its list
}

TEST_F(Dispatcher, ListProfilesAddsTheRunningFlagLast) {
  create("Work");
  auto r = call("list_profiles");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.value.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.value[0].items()) keys.push_back(k);
  // Compares the keys in the order the reply holds them: the running flag comes after the
  // profile's own fields, and a field added or moved shows up here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "appKind", "name", "color", "dataDir", "generatedAppPath", "createdAt", "lastLaunchedAt",
                                            "isRunning"}));
  EXPECT_EQ(r.value[0]["isRunning"], false);
}

}  // namespace
}  // namespace velmora
