// The wrapper commands on a store in a temporary home: one profile's wrapper written and
// recorded, and all of them regenerated with a report per profile.
#include "app/wrapper_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_ctx.h"
#include "app/profile_ops.h"
#include "app/run_profile.h"
#include "app/start_folder.h"
#include "model/history.h"
#include "store/profiles_file.h"
#include "support/fake_shell.h"
#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// These tests call the operations directly on an AppCtx over a temporary home, without starting
// velmoractl. An operation is judged by what it returns and by what it leaves in the wrappers
// folder, the profiles file and the history.
class WrapperOps : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = make_ctx(env);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use ctx without
    // checking it.
    ASSERT_NE(ctx, nullptr);
  }
  // Holds the lock for this one call. The newest entry comes first, so index 0 is the latest
  // operation.
  std::vector<HistoryEntry> history() { return lock_recovering(ctx->history)->newest_first(); }
  TestEnv env;
  // Declared after env and therefore destroyed before it, while the environment still exists.
  std::unique_ptr<AppCtx> ctx;
};

TEST_F(WrapperOps, GenerateWritesScriptAndEntryAndRecordsThePath) {
  env.install_fake_app("codex");
  const Profile p = add_profile(*ctx, AppKind::CodexCli, "Work: main", (env.root() / "d").string());
  auto path = generate_wrapper(*ctx, p.id);
  ASSERT_TRUE(path) << path.error().message();
  const fs::path folder = env.wrappers_root() / "codex-cli";
  // The colon cannot stay in the file name and becomes a hyphen. Because the name had to be
  // changed, the first eight characters of the id are added.
  const std::string base = "Codex CLI - Work- main (" + to_string(p.id).substr(0, 8) + ")";
  EXPECT_EQ(*path, (folder / (base + ".desktop")).string());
  const fs::path script = folder / (base + ".sh");
  EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_NE(read_file(script).find("CODEX_HOME='" + p.data_dir + "/codex-home'\n"), std::string::npos);
  EXPECT_NE(read_file(*path).find("Terminal=true\n"), std::string::npos);
  // The recorded path is that of the desktop entry, the same one that is returned, not that of the
  // script.
  EXPECT_EQ(read_json(env.profiles_json())[0]["generatedAppPath"], *path);
  ASSERT_EQ(history().size(), 1U);
  EXPECT_EQ(history()[0].message, "wrapper at " + *path);
  // The history keeps the name as the user wrote it, colon included.
  EXPECT_EQ(history()[0].profile_name, "Work: main");

  // Again: both files replaced, not duplicated.
  ASSERT_TRUE(generate_wrapper(*ctx, p.id));
  // One entry and one script.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// A rename replaces the wrapper: the old name's files go, the new name's are written and
// recorded, still starting in the profile's start folder.
TEST_F(WrapperOps, RenameWritesTheWrapperAgainUnderTheNewName) {
  env.install_fake_app("claude");
  FakeShell shell;
  const Profile p = add_profile(*ctx, AppKind::ClaudeCli, "Work", (env.root() / "d").string());
  const fs::path project = env.root() / "acme";
  fs::create_directories(project);
  // Set before the first wrapper is made, so the rename has a start folder to carry over.
  ASSERT_TRUE(set_start_folder(*ctx, shell, p.id, project.string()));
  ASSERT_TRUE(generate_wrapper(*ctx, p.id));
  const fs::path folder = env.wrappers_root() / "claude-cli";

  auto renamed = rename_profile(*ctx, shell, p.id, "Client A");
  ASSERT_TRUE(renamed) << renamed.error().message();
  const fs::path entry = folder / "Claude CLI - Client A.desktop";
  EXPECT_EQ(renamed->wrapper_path, entry.string());
  EXPECT_EQ(read_json(env.profiles_json())[0]["generatedAppPath"], entry.string());
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  // Directory iteration has no fixed order. Once sorted, the full list shows both that the new
  // files exist and that those named Work are gone.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Claude CLI - Client A.desktop", "Claude CLI - Client A.sh"}));
  EXPECT_NE(read_file(entry).find("Name=Velmora \u2014 Claude Code (CLI) (Client A)\n"), std::string::npos);
  EXPECT_NE(read_file(entry).find("Path=" + project.string() + "\n"), std::string::npos);
  // If the folder can no longer be entered, the script ends instead of starting the tool somewhere
  // else.
  EXPECT_NE(read_file(folder / "Claude CLI - Client A.sh").find("cd -- '" + project.string() + "' || exit 1\n"), std::string::npos);

  // Without a wrapper before, none is written by a rename.
  const Profile q = add_profile(*ctx, AppKind::ClaudeCli, "Other", (env.root() / "e").string());
  auto plain = rename_profile(*ctx, shell, q.id, "Other B");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->wrapper_path);
}

// "Work?" and "Work-" once shared one wrapper file: the second overwrote the first, and
// deleting one removed the other's. A name that a file name cannot hold as it is gets the
// profile's short id, so each profile has its own.
TEST_F(WrapperOps, NamesOfOneFileNameGetAWrapperEachAndADeleteTakesOnlyItsOwn) {
  env.install_fake_app("claude-desktop");
  // The question mark is replaced by a hyphen, so this name would end up as "Work-", exactly the
  // name of the next profile.
  const Profile odd = add_profile(*ctx, AppKind::Claude, "Work?", (env.root() / "odd").string());
  const Profile plain = add_profile(*ctx, AppKind::Claude, "Work-", (env.root() / "plain").string());
  const fs::path folder = env.wrappers_root() / "claude";
  // An earlier version wrote "Work?"'s wrapper under the shared name: once the new one is
  // recorded, the old file goes.
  const fs::path old_rule = folder / "Claude - Work-.desktop";
  write_file(old_rule, "[Desktop Entry]\nExec=" + odd.data_dir + "\n");
  {
    // The guard ends with this block, so the lock is free again before generate_wrapper works on
    // the same store. Index 0 is the "Work?" profile, which was added first.
    auto store = lock_recovering(ctx->profile_store);
    store->profiles[0].wrapper_path = old_rule.string();
    ASSERT_TRUE(save_profiles(*store));
  }
  auto odd_path = generate_wrapper(*ctx, odd.id);
  ASSERT_TRUE(odd_path);
  EXPECT_FALSE(fs::exists(old_rule));
  auto plain_path = generate_wrapper(*ctx, plain.id);
  ASSERT_TRUE(plain_path);
  // "Work-" can be a file name as it stands, so it gets no id. It also takes the path that the old
  // file had, which is why that file had to go first.
  EXPECT_EQ(*plain_path, (folder / "Claude - Work-.desktop").string());
  EXPECT_EQ(*odd_path, (folder / ("Claude - Work- (" + to_string(odd.id).substr(0, 8) + ").desktop")).string());
  EXPECT_NE(read_file(*odd_path).find(odd.data_dir), std::string::npos);
  EXPECT_NE(read_file(*plain_path).find(plain.data_dir), std::string::npos);

  FakeShell shell;
  ASSERT_TRUE(delete_profile(*ctx, shell, odd.id, false));
  EXPECT_FALSE(fs::exists(*odd_path));
  // Checking the content, not just that the file exists, shows that it still starts the right
  // profile.
  EXPECT_NE(read_file(*plain_path).find(plain.data_dir), std::string::npos);

  // A list written before this rule may still record one file for two profiles: deleting or
  // renaming either leaves the file to the one that remains.
  const Profile other = add_profile(*ctx, AppKind::Claude, "Other", (env.root() / "other").string());
  {
    auto store = lock_recovering(ctx->profile_store);
    // Two profiles are left, "Work-" and "Other", and both now record the same file.
    for (auto& p : store->profiles) p.wrapper_path = *plain_path;
    ASSERT_TRUE(save_profiles(*store));
  }
  ASSERT_TRUE(rename_profile(*ctx, shell, other.id, "Renamed"));
  EXPECT_TRUE(fs::exists(*plain_path));
  {
    // Both are pointed at the one file again, so the delete starts from the same sharing whatever
    // the rename recorded.
    auto store = lock_recovering(ctx->profile_store);
    for (auto& p : store->profiles) p.wrapper_path = *plain_path;
    ASSERT_TRUE(save_profiles(*store));
  }
  ASSERT_TRUE(delete_profile(*ctx, shell, other.id, false));
  EXPECT_TRUE(fs::exists(*plain_path));
  // No other profile records the file any more, so this delete removes it.
  ASSERT_TRUE(delete_profile(*ctx, shell, plain.id, false));
  EXPECT_FALSE(fs::exists(*plain_path));
}

TEST_F(WrapperOps, RegenerateAllReportsMissingInstallationsPerProfile) {
  // Only Claude Desktop is installed, so the Codex profile B has nothing to point a wrapper at.
  env.install_fake_app("claude-desktop");
  const Profile a = add_profile(*ctx, AppKind::Claude, "A", (env.root() / "a").string());
  const Profile b = add_profile(*ctx, AppKind::Codex, "B", (env.root() / "b").string());
  const Profile c = add_profile(*ctx, AppKind::Claude, "C", (env.root() / "c").string());

  // Without a kind all profiles are taken. The call succeeds although B fails: its failure is
  // listed in the result and does not stop C, which comes after it.
  auto all = regenerate_all_wrappers(*ctx, std::nullopt);
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(all->succeeded, (std::vector<std::string>{"A", "C"}));
  ASSERT_EQ(all->failed.size(), 1U);
  EXPECT_EQ(all->failed[0], "B: could not locate Codex on this system. install the official app.");
  // The batch leaves one entry for the whole run, counting the two that succeeded and naming no
  // profile.
  EXPECT_EQ(history()[0].message, "batch regenerated 2 wrapper(s)");
  EXPECT_FALSE(history()[0].profile_name);
  const json file = read_json(env.profiles_json());
  EXPECT_TRUE(file[0]["generatedAppPath"].is_string());
  EXPECT_TRUE(file[1]["generatedAppPath"].is_null());

  // Limited to one kind, A and C appear in neither list.
  auto only = regenerate_all_wrappers(*ctx, AppKind::Codex);
  ASSERT_TRUE(only);
  EXPECT_TRUE(only->succeeded.empty());
  EXPECT_EQ(only->failed.size(), 1U);
  // With no success the list is written as an empty array, not left out.
  EXPECT_EQ(regenerate_result_to_json(*only).dump(), R"({"succeeded":[],"failed":[")" + only->failed[0] + R"("]})");
  (void)a;
  (void)b;
  (void)c;
}

TEST_F(WrapperOps, RunAndWrappersRefuseADataFolderThatIsRelativeOrBroad) {
  // Both applications are present, so a refusal can only come from the data folder.
  env.install_fake_app("claude");
  env.install_fake_app("claude-desktop");
  // A relative dataDir would name a folder inside wherever the command is started.
  const fs::path repo = env.root() / "repo";
  fs::create_directories(repo);
  const fs::path cwd = fs::current_path();
  // With repo as the current folder, a relative "tokens" would be created there, where the check
  // at the end would find it.
  fs::current_path(repo);
  FakeShell shell;
  struct Case {
    AppKind kind;
    std::string data_dir;
    std::string reason;
  };
  const Case cases[] = {
      {AppKind::ClaudeCli, "tokens", "it is not an absolute path"},
      {AppKind::Claude, "tokens", "it is not an absolute path"},
      {AppKind::ClaudeCli, env.home().string(), "it is the home folder"},
  };
  for (const auto& c : cases) {
    const Profile p = add_profile(*ctx, c.kind, "Loose", c.data_dir);
    // Running and generating must refuse with the very same text, so it is built once.
    const std::string expected = "cannot use the data folder '" + c.data_dir + "' of Loose: " + c.reason;
    auto ran = run_profile(*ctx, shell, p.id, {});
    ASSERT_FALSE(ran) << c.data_dir;
    EXPECT_EQ(ran.error().message(), expected);
    auto wrapper = generate_wrapper(*ctx, p.id);
    ASSERT_FALSE(wrapper) << c.data_dir;
    EXPECT_EQ(wrapper.error().message(), expected);
    auto all = regenerate_all_wrappers(*ctx, std::nullopt);
    // The batch itself succeeds and reports the refusal under the profile's name.
    ASSERT_TRUE(all);
    EXPECT_EQ(all->failed, std::vector<std::string>{"Loose: " + expected});
    EXPECT_TRUE(read_json(env.profiles_json())[0]["generatedAppPath"].is_null());
    // A refused run does not count as a launch.
    EXPECT_TRUE(read_json(env.profiles_json())[0]["lastLaunchedAt"].is_null());
    // Empties the list for the next case, so that its profile is again at index 0 and the batch
    // has one failure to report.
    auto store = lock_recovering(ctx->profile_store);
    store->profiles.clear();
    ASSERT_TRUE(save_profiles(*store));
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(repo));
  // Not even the folder for the kind is created when a wrapper is refused.
  EXPECT_FALSE(fs::exists(env.wrappers_root() / "claude"));
  EXPECT_FALSE(fs::exists(env.wrappers_root() / "claude-cli"));
}

}  // namespace
}  // namespace velmora
