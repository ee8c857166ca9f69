// The updater on Windows, under Wine: a signed release served from a loopback server
// replaces a velmora.exe that is running, by renaming it aside; every refusal leaves the
// installed program and its folder exactly as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/windows/win32.h"
#include "shell/updater/install.h"
#include "shell/updater/updater.h"
#include "support/minisign_tool.h"
#include "support/signed_release.h"

namespace velmora::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stand-in program, built beside the tests; a Linux path made a Wine one.
fs::path stand_in_program() {
  const std::string built = VELMORA_STAND_IN_PROGRAM;
  return fs::path(built.starts_with("/") ? "Z:" + built : built);
}

using platform::win32::Handle;
using test::names_in;

// A program started from a file, ended (if still running) when the object goes.
class RunningProgram {
 public:
  explicit RunningProgram(const fs::path& exe, const std::wstring& args = L"") {
    std::wstring line = L"\"" + exe.wstring() + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      Handle thread(pi.hThread);
      process_ = Handle(pi.hProcess);
    }
  }
  ~RunningProgram() { stop(); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  [[nodiscard]] bool started() const { return process_.ok(); }
  // The exit status once it ends by itself within the time; -1 otherwise.
  long wait(DWORD ms) {
    if (!started() || ::WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return static_cast<long>(code);
  }
  void stop() {
    if (!started()) return;
    ::TerminateProcess(process_.get(), 0);
    ::WaitForSingleObject(process_.get(), 10000);
    process_.reset();
  }

 private:
  Handle process_;
};

// The stand-in program installed as velmora.exe, and a 1.2.0 that differs in its last bytes.
class WindowsUpdaterTest : public test::SignedReleaseTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform_target(), "windows-x86_64");
    const std::string program = test::read_file(stand_in_program());
    ASSERT_TRUE(program.starts_with("MZ"));
    install("velmora.exe", program, program + "velmora 1.2.0, the new program");
  }

  // Checks, then installs what the check found; the failure's text, or "(installed)".
  std::string update(const UpdaterSettings& s) {
    Updater updater(s);
    const auto found = updater.check();
    if (!found) return found.error().message();
    if (!*found) return "(no update)";
    const auto done = updater.download_and_install_last();
    return done ? std::string("(installed)") : done.error().message();
  }
};

TEST_F(WindowsUpdaterTest, ReplacesTheRunningProgramByRenamingItAside) {
  RunningProgram running(target_);
  ASSERT_TRUE(running.started());
  ASSERT_EQ(running.wait(200), -1) << "the installed program should keep running";

  EXPECT_EQ(update(settings()), "(installed)");
  // The old program still runs from the aside file; the new bytes stand at the name.
  EXPECT_EQ(test::read_file(target_), new_program_);
  EXPECT_EQ(test::read_file(install_dir_ / "velmora.exe.old"), old_program_);
  EXPECT_EQ(names_in(install_dir_), (std::vector<std::string>{"velmora.exe", "velmora.exe.old"}));
  EXPECT_EQ(running.wait(0), -1);

  // The new file is a program that starts.
  RunningProgram updated(target_, L"--exit 7");
  EXPECT_EQ(updated.wait(30000), 7);

  // Its next start removes the aside file, once the old program has ended.
  running.stop();
  EXPECT_EQ(remove_replaced_programs(target_), 0);
  EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{"velmora.exe"});
}

TEST_F(WindowsUpdaterTest, ASecondUpdateWhileTheFirstAsideIsStillRunningUsesANameOfItsOwn) {
  const fs::path aside = install_dir_ / "velmora.exe.old";
  test::write_file(aside, old_program_);
  RunningProgram earlier(aside);
  ASSERT_TRUE(earlier.started());
  ASSERT_EQ(earlier.wait(200), -1);

  EXPECT_EQ(update(settings()), "(installed)");
  EXPECT_EQ(test::read_file(target_), new_program_);
  const auto names = names_in(install_dir_);
  ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
  EXPECT_TRUE(names[2].starts_with("velmora.exe.old-")) << names[2];

  // Whatever cannot go yet stays counted; all of it goes once nothing runs from it.
  EXPECT_EQ(remove_replaced_programs(target_), 1);
  earlier.stop();
  EXPECT_EQ(remove_replaced_programs(target_), 0);
  EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{"velmora.exe"});
}

TEST_F(WindowsUpdaterTest, RefusalsLeaveTheInstalledProgramUntouched) {
  const std::string elf = test::elf_program_for("linux-x86_64", "velmora 1.2.0 for Linux\n");
  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    std::string record_target;
    std::size_t max_package_bytes;
    std::string error;  // the start of the message
  };
  const Case cases[] = {
      {"signed by another key", new_program_, signature_for(*other_key_, new_program_), "windows-x86_64", 256u << 20,
       "the update was signed with key " + other_key_->key_id()},
      {"tampered package", new_program_ + "!", signature_for(*key_, new_program_), "windows-x86_64", 256u << 20,
       "the update signature does not match the downloaded file"},
      {"signed for Linux", new_program_, signature_for(*key_, new_program_, "velmora 1.2.0 linux-x86_64"), "windows-x86_64", 256u << 20,
       "the update is signed for linux-x86_64, not for this system (windows-x86_64)"},
      {"record only for Linux", new_program_, signature_for(*key_, new_program_), "linux-x86_64", 256u << 20,
       "the update record has no package for this platform (windows-x86_64)"},
      {"a Linux program signed for Windows", elf, signature_for(*key_, elf), "windows-x86_64", 256u << 20,
       "the update package is not a program for this system (windows-x86_64)"},
      {"over the size limit", new_program_, signature_for(*key_, new_program_), "windows-x86_64", 1024,
       "the update package is larger than the 1 KiB limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.package, c.signature, c.record_target);
    auto s = settings();
    s.max_package_bytes = c.max_package_bytes;
    const std::string error = update(s);
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    expect_untouched();
  }
}

TEST_F(WindowsUpdaterTest, AStalledDownloadEndsWithinTheStallLimit) {
  serve(new_program_, signature_for(*key_, new_program_), "windows-x86_64", /*held=*/true);
  auto s = settings();
  s.stall_timeout = 1s;
  // The held answer never comes by itself: only the stall limit ends the download.
  const std::string error = update(s);
  server_.release();
  EXPECT_TRUE(error.starts_with("could not reach the update server: ")) << error;
  expect_untouched();
}

TEST_F(WindowsUpdaterTest, AProgramFileHeldOpenIsReportedAndKept) {
  // Another program holds velmora.exe open without letting it be renamed (a scanner, say).
  Handle held(::CreateFileW(target_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.ok());
  const std::string error = update(settings());
  held.reset();
  EXPECT_TRUE(error.starts_with("cannot replace ")) << error;
  expect_untouched();
}

TEST_F(WindowsUpdaterTest, AFolderTheUserCannotWriteUpdatesThroughTheSystem) {
  // As with Program Files: the folder is read-only to this user.
  ASSERT_TRUE(::SetFileAttributesW(install_dir_.c_str(), FILE_ATTRIBUTE_READONLY));
  const fs::path probe = install_dir_ / "probe";
  if (Handle(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr)).ok()) {
    ::SetFileAttributesW(install_dir_.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this user may write into a read-only folder here (Wine run as root); real Windows checks Program Files";
  }
  Updater updater(settings());
  EXPECT_TRUE(updater.updates_through_package_manager());
  const std::string error = update(settings());
  ::SetFileAttributesW(install_dir_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(error.find("updates come through the installer") != std::string::npos) << error;
  expect_untouched();
}

TEST_F(WindowsUpdaterTest, AWritableInstallationIsUpdatedInPlace) {
  EXPECT_FALSE(Updater(settings()).updates_through_package_manager());
  EXPECT_EQ(current_executable().extension(), ".exe");
  EXPECT_TRUE(fs::exists(current_executable()));
}

}  // namespace
}  // namespace velmora::updater
