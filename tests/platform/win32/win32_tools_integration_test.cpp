// The Win32 platform layer against real processes and files, with stand-ins for the tools
// that Wine only stubs (powershell.exe, where.exe, taskkill.exe) and for a
// desktop application. The stand-ins and the recorded listing sit beside this test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "base/json.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "platform/program_search.h"
#include "platform/windows/process_listing.h"
#include "model/text_path.h"
#include "process/inventory.h"
#include "process/stop.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path test_folder() {
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  return fs::path(std::wstring(buf, n)).parent_path();
}

class ScopedVar {
 public:
  ScopedVar(std::string name, std::optional<std::string> value) : name_(std::move(name)), old_(platform::env_var(name_)) {
    platform::set_env_var(name_, value);
  }
  ~ScopedVar() { platform::set_env_var(name_, old_); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Win32Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            (L"velmora-win32-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    for (std::uint32_t pid : started_) platform::terminate_tree(pid);
    (void)platform::remove_tree_measured(root_);
  }
  // Processes whose command line carries `needle`, from the live listing.
  std::vector<platform::ProcessRecord> listed_with(const std::string& needle) {
    std::vector<platform::ProcessRecord> out;
    for (auto& r : platform::list_processes())
      if (r.command_line.find(needle) != std::string::npos) out.push_back(r);
    return out;
  }

  const fs::path standins_ = test_folder() / "standin-tools";
  const fs::path app_ = test_folder() / "standin-apps" / "claude.exe";
  ScopedVar tools_{"VELMORA_TEST_TOOL_DIR", standins_.string()};
  ScopedVar listing_{"VELMORA_STANDIN_LISTING", std::nullopt};
  fs::path root_;
  std::vector<std::uint32_t> started_;
};

// The listing comes from the system itself; PowerShell's (here the stand-in's recorded
// one) only when that cannot be made at all, as with an ntdll that lacks the entry point.
TEST_F(Win32Tools, PowerShellListingIsTheFallbackAndABrokenToolGivesNone) {
  ScopedVar listing("VELMORA_STANDIN_LISTING", (test_folder() / "win32-fixtures" / "win32_process_listing.json").string());
  const auto self = ::GetCurrentProcessId();
  const auto native = platform::list_processes();
  EXPECT_TRUE(std::any_of(native.begin(), native.end(), [&](const auto& r) { return r.pid == self; }))
      << "the listing did not come from the system";

  EXPECT_FALSE(platform::win32::list_processes_native("NoSuchEntryPoint"));
  const auto got = platform::win32::list_processes_via("NoSuchEntryPoint");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (platform::ProcessRecord{6120, 5980, "C:\\WINDOWS\\Explorer.EXE"}));
  EXPECT_EQ(got[1].pid, 7312u);
  EXPECT_NE(got[1].command_line.find("--user-data-dir=\"C:\\Users\\me\\AppData\\Roaming\\Velmora\\Profiles\\claude\\a1\""),
            std::string::npos);
  EXPECT_EQ(got[2].parent_pid, 7312u);

  // Without the tool (or with a tool that fails) the fallback is empty, never an error.
  ScopedVar no_tools("VELMORA_TEST_TOOL_DIR", root_.string());
  EXPECT_TRUE(platform::win32::list_processes_via("NoSuchEntryPoint").empty());
  // Liveness asks the system, not a tool: a live process never looks ended for want of one
  // (a lock whose holder looked ended would be taken from it).
  EXPECT_TRUE(platform::process_alive(self));
}

// The system's listing gives a child the command line it was started with, byte for byte
// in UTF-8 (spaces, quotes, a trailing backslash, non-ASCII), and its parent; PowerShell's
// listing of the same process says the same.
TEST_F(Win32Tools, NativeListingGivesTheExactCommandLineAndParentAsPowerShellDoes) {
  const std::string data_dir = root_.string() + "\\Profiles\\caf\u00e9 \u6f22\u5b57";
  const auto child = platform::spawn_child(app_, {"--user-data-dir=" + data_dir, "say \"hi\"", "a b\\"});
  ASSERT_TRUE(child) << child.error().message();
  started_.push_back(*child);
  const std::string program = app_.string().find(' ') == std::string::npos ? app_.string() : "\"" + app_.string() + "\"";
  const std::string expected = program + " \"--user-data-dir=" + data_dir + "\" \"say \\\"hi\\\"\" \"a b\\\\\"";
  const auto find = [&](const std::vector<platform::ProcessRecord>& list) -> std::optional<platform::ProcessRecord> {
    for (const auto& r : list)
      if (r.pid == *child) return r;
    return std::nullopt;
  };
  std::optional<platform::ProcessRecord> native;
  // The child writes its parameters block as it starts.
  ASSERT_TRUE(wait_until([&] {
    const auto listed = platform::win32::list_processes_native();
    return listed && (native = find(*listed)).has_value();
  })) << "the child never showed in the native listing";
  EXPECT_EQ(native->command_line, expected);
  EXPECT_EQ(native->parent_pid, ::GetCurrentProcessId());
  EXPECT_EQ(find(platform::win32::list_processes_powershell()), native);
  platform::terminate_tree(*child);
  (void)platform::reap_child(*child);
}

TEST_F(Win32Tools, LaunchedAppShowsItsDataFolderAndTheStopEndsItWithItsChildren) {
  const std::string data_dir = (root_ / "Profiles" / "claude" / "a b%1").string();
  const std::string arg = "--user-data-dir=" + data_dir;
  // Detached through CreateProcessW with an extra variable, as a launch does.
  ASSERT_TRUE(platform::spawn_detached(app_, {arg, "--children", "2", "--ignore-close"}, {{"VELMORA_STANDIN_MARK", "1"}}));
  std::vector<platform::ProcessRecord> found;
  ASSERT_TRUE(wait_until([&] {
    found = listed_with(arg);
    return found.size() == 1;
  })) << "the app's --user-data-dir= never showed in the listing";
  const std::uint32_t pid = found[0].pid;
  started_.push_back(pid);
  // The argument reached the app whole, quoted as Windows programs read it back.
  EXPECT_NE(found[0].command_line.find("\"" + arg + "\""), std::string::npos) << found[0].command_line;
  std::vector<std::uint32_t> children;
  ASSERT_TRUE(wait_until([&] {
    children.clear();
    for (const auto& r : platform::list_processes())
      if (r.parent_pid == pid) children.push_back(r.pid);
    return children.size() == 2;
  }));
  EXPECT_TRUE(platform::process_alive(pid));

  // It ignores the polite request, so only the forced stop ends it, children included.
  platform::request_close(pid);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(platform::process_alive(pid));
  platform::terminate_tree(pid);
  EXPECT_TRUE(wait_until([&] { return !platform::process_alive(pid); }));
  for (std::uint32_t c : children) EXPECT_TRUE(wait_until([&] { return !platform::process_alive(c); })) << c;
  EXPECT_TRUE(listed_with(arg).empty());
}

// A command-line program started with its variable (as `velmoractl run` starts Codex) is
// listed with the value, read from its environment block, and belongs to the profile whose
// home the value names, in any letter case and with a trailing separator; so does a daemon
// from the profile's packages, by its program alone. Another kind's variable claims nothing.
// The stop ends them all.
TEST_F(Win32Tools, ACommandLineProgramIsListedWithItsVariableAndAttributed) {
  const fs::path codex = test_folder() / "standin-apps" / "codex.exe";
  const std::string data_dir = path_text(root_ / "Profiles" / "codex-cli" / "a b");
  const std::string home = data_dir + "\\codex-home";
  std::string shouted = home + "\\";
  for (auto& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const fs::path daemon = text_path(home) / "packages" / "bin" / "codex.exe";
  fs::create_directories(daemon.parent_path());
  fs::copy_file(codex, daemon);

  const auto start = [&](const fs::path& program, const platform::EnvVars& vars) {
    const auto pid = platform::spawn_child(program, {}, vars);
    EXPECT_TRUE(pid) << pid.error().message();
    if (pid) started_.push_back(*pid);
    return pid.value_or(0);
  };
  const auto cli = start(codex, {{"CODEX_HOME", home}, {"VELMORA_STANDIN_MARK", "1"}});
  const auto upper = start(codex, {{"CODEX_HOME", shouted}});
  const auto wrong = start(app_, {{"CLAUDE_CONFIG_DIR", home}});
  const auto packaged = start(daemon, {});

  Profile profile;
  profile.app_kind = AppKind::CodexCli;
  profile.data_dir = data_dir;
  std::vector<platform::ProcessRecord> listing;
  std::vector<RunningInstance> instances;
  ASSERT_TRUE(wait_until([&] {
    listing = platform::list_processes(cli_environment_query());
    instances = running_instances(listing, {profile});
    return instances.size() == 3;
  })) << "attributed: "
      << instances.size();
  for (const auto& r : listing) {
    if (r.pid == cli) {
      EXPECT_EQ(r.env, (platform::EnvValues{{"CODEX_HOME", home}}));
    }
  }
  std::vector<std::uint32_t> pids;
  for (const auto& i : instances) {
    EXPECT_EQ(i.data_dir, data_dir);
    pids.push_back(i.pid);
  }
  std::sort(pids.begin(), pids.end());
  std::vector<std::uint32_t> expected{cli, upper, packaged};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pids, expected) << "wrong variable: " << wrong;

  EXPECT_EQ(stop_profile_instances(data_dir, AppKind::CodexCli), 3u);
  for (const auto pid : expected) EXPECT_TRUE(wait_until([&] { return !platform::process_alive(pid); })) << pid;
  EXPECT_TRUE(platform::process_alive(wrong));
}

TEST_F(Win32Tools, PoliteCloseEndsAnAppThatListens) {
  ASSERT_TRUE(platform::spawn_detached(app_, {"--user-data-dir=" + root_.string()}));
  std::vector<platform::ProcessRecord> found;
  ASSERT_TRUE(wait_until([&] { return (found = listed_with(root_.string())).size() == 1; }));
  started_.push_back(found[0].pid);
  platform::request_close(found[0].pid);
  EXPECT_TRUE(wait_until([&] { return !platform::process_alive(found[0].pid); }));
}

TEST_F(Win32Tools, WhereGivesTheFirstMatchOnly) {
  const fs::path a = root_ / "a", b = root_ / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  ASSERT_TRUE(platform::write_file(b / "tool.cmd", "@echo off\r\n", false));
  ASSERT_TRUE(platform::write_file(a / "tool.exe", "MZ", false));
  ScopedVar path("PATH", a.string() + ";" + b.string());
  const auto found = platform::find_on_path("tool");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, a / "tool.exe");
  EXPECT_FALSE(platform::find_on_path("absent-tool"));
  EXPECT_TRUE(platform::folder_on_path(b / ""));
  EXPECT_FALSE(platform::folder_on_path(root_));
}

TEST_F(Win32Tools, ShortcutGoesThroughTheEncodedPowerShellScript) {
  const fs::path lnk = root_ / "Claude - Work.lnk";
  platform::ShortcutSpec spec;
  spec.target = root_ / "cmd.exe";
  spec.args = {"/c", (root_ / "Claude - Work.cmd").string()};
  spec.working_dir = root_;
  spec.window_style = 7;
  spec.description = "Velmora \u2014 Claude Code (CLI) (Work & \"co\")";
  ASSERT_TRUE(platform::create_shortcut(lnk, spec));
  const json got = json::parse(read_all(lnk));
  EXPECT_EQ(got["path"], lnk.string());
  EXPECT_EQ(got["target"], spec.target.string());
  EXPECT_EQ(got["arguments"], "/c \"\"" + (root_ / "Claude - Work.cmd").string() + "\"\"");
  EXPECT_EQ(got["workingDirectory"], root_.string());
  EXPECT_EQ(got["windowStyle"], "7");
  EXPECT_EQ(got["description"], spec.description);

  ScopedVar no_tools("VELMORA_TEST_TOOL_DIR", root_.string());
  const auto failed = platform::create_shortcut(lnk, spec);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("powershell launch: ")) << failed.error().message();
}

TEST_F(Win32Tools, CapturedRunsKeepBytesExitCodesAndTimeLimits) {
  const fs::path cmd = platform::find_on_path("cmd.exe").value_or(fs::path("C:\\windows\\system32\\cmd.exe"));
  auto r = platform::run_capture(app_, {"--version"});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, "9.9.9 (stand-in)\r\n");
  EXPECT_FALSE(r->timed_out);
  r = platform::run_capture(standins_ / "where.exe", {"no-such-tool-anywhere"}, true);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->exit_code, 1);
  EXPECT_EQ(r->out, "");
  EXPECT_EQ(r->err, "INFO: Could not find files for the given pattern(s).\r\n");
  // An app that never ends is ended by the limit, with its children.
  r = platform::run_capture(app_, {"--children", "1", "--marker-" + std::to_string(::GetTickCount64())}, false, 1500ms);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(r->timed_out);
  // A program that cannot be started is the run's error, with the system's reason.
  r = platform::run_capture(root_ / "missing.exe", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("(os error 2)"), std::string::npos) << r.error().message();
}

TEST_F(Win32Tools, FilesLocksAndMoves) {
  const fs::path f = root_ / "f.json";
  ASSERT_TRUE(platform::write_file(f, "{\n  \"a\": 1\n}", true));
  EXPECT_EQ(read_all(f), "{\n  \"a\": 1\n}");
  EXPECT_EQ(platform::file_type(f), platform::FileType::File);
  EXPECT_EQ(platform::file_type(root_), platform::FileType::Directory);
  EXPECT_EQ(platform::file_type(root_ / "none"), platform::FileType::Missing);
  const auto s1 = platform::file_stamp(f);
  ASSERT_TRUE(s1);
  ASSERT_TRUE(platform::write_file(f, "{}", false));
  EXPECT_NE(platform::file_stamp(f), s1);
  ASSERT_TRUE(platform::sync_path(f));
  ASSERT_TRUE(platform::sync_path(root_));

  // A move never replaces what is there.
  const fs::path g = root_ / "g.json";
  ASSERT_TRUE(platform::write_file(g, "g", false));
  const auto refused = platform::move_no_replace(f, g);
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_all(g), "g");
  ASSERT_TRUE(platform::move_no_replace(f, root_ / "h.json"));

  // One lock holder at a time.
  const fs::path lock_path = root_ / "profiles.json.lock";
  auto held = platform::lock_file_exclusive(lock_path);
  ASSERT_TRUE(held);
  std::atomic<bool> second{false};
  std::thread other([&] {
    auto again = platform::lock_file_exclusive(lock_path);
    second = again.has_value();
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(second.load());
  held->release();
  other.join();
  EXPECT_TRUE(second.load());

  ASSERT_TRUE(platform::create_private_directories(root_ / "x" / "y" / "z"));
  EXPECT_EQ(platform::file_type(root_ / "x" / "y" / "z"), platform::FileType::Directory);
}

TEST_F(Win32Tools, TreeWalksMeasureAndNeverFollowLinks) {
  const fs::path tree = root_ / "tree", outside = root_ / "outside";
  fs::create_directories(tree / "Cache" / "deep");
  fs::create_directories(outside);
  ASSERT_TRUE(platform::write_file(tree / "a.bin", std::string(1000, 'a'), false));
  ASSERT_TRUE(platform::write_file(tree / "Cache" / "deep" / "b.bin", std::string(234, 'b'), false));
  ASSERT_TRUE(platform::write_file(outside / "keep.bin", std::string(5000, 'k'), false));
  ::SetFileAttributesW((tree / "a.bin").c_str(), FILE_ATTRIBUTE_READONLY);
  const bool linked = ::CreateSymbolicLinkW((tree / "link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
  // Windows reports the link as one; Wine 8 cannot resolve the links it makes and reports
  // them missing. Either way it is never a folder to walk into.
  if (linked) {
    EXPECT_NE(platform::file_type(tree / "link"), platform::FileType::Directory);
  }
  EXPECT_EQ(platform::tree_size(tree).value_or(0), 1234u);
  const auto removed = platform::remove_tree_measured(tree);
  EXPECT_TRUE(removed.removed) << removed.error;
  EXPECT_EQ(removed.bytes, 1234u);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(read_all(outside / "keep.bin").size(), 5000u) << "the walk went through the link";
  EXPECT_FALSE(platform::tree_size(tree));
}

// The shared setup's links on Windows: a folder becomes a junction (no privilege needed), a
// file a symbolic link where the system grants it, else a refusal that says why. Removing a
// link never touches its target; a real folder or file is never removed as a link.
TEST_F(Win32Tools, SharedSetupLinksAreJunctionsOrFileLinks) {
  const fs::path source = root_ / "source", dir = source / "commands", file = source / "CLAUDE.md";
  fs::create_directories(dir);
  ASSERT_TRUE(platform::write_file(dir / "review.md", "review it", false));
  ASSERT_TRUE(platform::write_file(file, "be brief", false));
  // Wine makes a file link as a host link that its own reparse calls cannot read back; the
  // junction it keeps as Windows does.
  const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  for (const auto& target : {dir, file}) {
    const fs::path at = root_ / (L"link-" + target.filename().wstring());
    if (wine && target == file) continue;
    auto made = platform::make_link(target, at);
    if (!made) {
      // Nothing half-made is left, and the reason is given.
      EXPECT_FALSE(made.error().message().empty());
      EXPECT_EQ(platform::file_type(at), platform::FileType::Missing) << made.error().message();
      continue;
    }
    EXPECT_EQ(platform::link_target(at).value_or(fs::path()).lexically_normal(), target.lexically_normal());
    ASSERT_TRUE(platform::remove_link(at));
    EXPECT_EQ(platform::file_type(at), platform::FileType::Missing);
  }
  EXPECT_EQ(read_all(dir / "review.md"), "review it");
  EXPECT_EQ(read_all(file), "be brief");
  EXPECT_FALSE(platform::remove_link(dir));
  EXPECT_FALSE(platform::remove_link(file));
  EXPECT_FALSE(platform::link_target(dir));
}

TEST_F(Win32Tools, WrappersAreCmdFilesAndKnownFoldersAnswer) {
  platform::WrapperScript s;
  s.data_dir = "C:\\Users\\me\\AppData\\Roaming\\Velmora\\Profiles\\claude-cli\\a1";
  s.variable = "CLAUDE_CONFIG_DIR";
  s.home_path = s.data_dir + "\\claude-home";
  s.executable = "C:\\Users\\me\\AppData\\Roaming\\npm\\claude.cmd";
  const auto text = platform::wrapper_script_text(s);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("@echo off\r\n"));
  EXPECT_NE(text->find("set \"CLAUDE_CONFIG_DIR=" + s.home_path + "\"\r\n"), std::string::npos);
  const fs::path script = root_ / "Claude Code - Work.cmd";
  ASSERT_TRUE(platform::write_wrapper_script(script, *text));
  EXPECT_EQ(read_all(script), *text);
  EXPECT_EQ(platform::wrapper_script_extension(), ".cmd");
  EXPECT_EQ(platform::shortcut_extension(), ".lnk");
  EXPECT_EQ(platform::platform_name(), "windows");

  // The known folders, unless a test points them elsewhere.
  ScopedVar profile("VELMORA_TEST_PROFILE_DIR", std::nullopt), roaming("VELMORA_TEST_ROAMING_DIR", std::nullopt);
  const auto home = platform::home_dir();
  const auto roam = platform::roaming_dir();
  ASSERT_TRUE(home && roam);
  EXPECT_TRUE(home->is_absolute());
  EXPECT_EQ(*roam, *home / "AppData" / "Roaming");
  EXPECT_EQ(platform::wrappers_root(*home), *home / "AppData" / "Roaming" / "Velmora" / "Wrappers");
  // Variables round-trip as UTF-8.
  ScopedVar v("VELMORA_TEST_VALUE", "caf\u00e9 \u6f22\u5b57");
  EXPECT_EQ(platform::env_var("VELMORA_TEST_VALUE"), "caf\u00e9 \u6f22\u5b57");
}

}  // namespace
}  // namespace velmora
