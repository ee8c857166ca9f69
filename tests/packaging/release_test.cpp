// tools/release.sh with a throwaway key publishes what the real updater installs: the
// record it writes is read, the package it signs verifies, and the program it ships replaces
// one installed per user by tools/install-user.sh.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "base/version.h"
#include "shell/updater/minisign.h"
#include "shell/updater/updater.h"
#include "support/minisign_tool.h"
#include "support/test_http_server.h"

namespace velmora::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Ran {
  int status;
  std::string output;
};

Ran run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class ReleaseScript : public ::testing::Test {
 protected:
  void SetUp() override { key_ = std::make_unique<test::MinisignKeyPair>(test::make_key_pair(dir_.path(), "throwaway")); }

  // tools/release.sh VERSION KEY on this build's program, published under the loopback server.
  Ran release(const std::string& version, const std::string& build = VELMORA_BUILD_DIR, const std::string& windows_build = "") const {
    const std::string windows = windows_build.empty() ? "" : " VELMORA_RELEASE_WINDOWS_BUILD_DIR=" + quoted(windows_build);
    return run("VELMORA_RELEASE_BUILD_DIR=" + quoted(build) + windows + " VELMORA_RELEASE_ALLOW_TEST_BUILD=1" +
               " VELMORA_RELEASE_URL=" + quoted(server_.url("/releases/")) + " VELMORA_RELEASE_OUT=" + quoted(out().string()) +
               " VELMORA_RELEASE_NOTES='Signed by the release script.' bash " +
               quoted(std::string(VELMORA_SOURCE_DIR) + "/tools/release.sh") + " " + version + " " + quoted(key_->secret_file.string()));
  }
  fs::path out() const { return dir_.path() / "dist"; }

  test::TempDir dir_;
  test::TestHttpServer server_;
  std::unique_ptr<test::MinisignKeyPair> key_;
};

TEST_F(ReleaseScript, ItsReleaseInstallsThroughTheUpdaterIntoAPerUserInstall) {
  const std::string version = kVersion;
  const Ran made = release(version);
  ASSERT_EQ(made.status, 0) << made.output;

  const std::string package_name = "velmora-" + version + "-" + platform_target();
  const json record = json::parse(test::read_file(out() / "latest.json"));
  EXPECT_EQ(record["version"], version);
  EXPECT_EQ(record["notes"], "Signed by the release script.");
  ASSERT_TRUE(record["platforms"].contains(platform_target())) << record.dump();
  EXPECT_EQ(record["platforms"][platform_target()]["url"], server_.url("/releases/" + package_name));
  const std::string package = test::read_file(out() / package_name);
  EXPECT_EQ(record["platforms"][platform_target()]["signature"], test::base64(test::read_file(out() / (package_name + ".minisig"))));

  // Published as the update server would: the record and the package.
  server_.serve("/releases/latest.json", {200, test::read_file(out() / "latest.json"), {}, false});
  server_.serve("/releases/" + package_name, {200, package, {}, false});

  // A per-user install, whose program then stands for an older release.
  const fs::path home = dir_.path() / "home";
  fs::create_directories(home);
  const Ran installed = run("HOME=" + quoted(home.string()) + " XDG_DATA_HOME= VELMORA_INSTALL_ALLOW_TEST_BUILD=1 VELMORA_BUILD_DIR=" +
                            quoted(VELMORA_BUILD_DIR) + " bash " + quoted(std::string(VELMORA_SOURCE_DIR) + "/tools/install-user.sh"));
  ASSERT_EQ(installed.status, 0) << installed.output;
  const fs::path program = home / ".local" / "bin" / "velmora";
  fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "velmoractl", program, fs::copy_options::overwrite_existing);

  UpdaterSettings s;
  s.endpoint = server_.url("/releases/latest.json");
  s.public_key = key_->setting();
  s.current_version = "1.0.0";
  s.target = platform_target();
  s.executable = program;
  s.dpkg_info_dir = dir_.path() / "no-dpkg";
  s.connect_timeout = 5s;
  Updater updater(s);
  const auto found = updater.check();
  ASSERT_TRUE(found.has_value()) << found.error().message();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, version);
  EXPECT_FALSE(updater.updates_through_package_manager());
  const auto done = updater.download_and_install_last();
  ASSERT_TRUE(done.has_value()) << done.error().message();

  EXPECT_EQ(test::read_file(program), package);
  const Ran runs = run(quoted(program.string()) + " --version");
  EXPECT_EQ(runs.status, 0);
  EXPECT_EQ(runs.output, "velmora " + version + "\n");
}

TEST_F(ReleaseScript, TakesThePlatformFromTheProgramFileNotFromThisMachine) {
  // This build's program with its ELF machine changed: a program cross-built for another
  // processor, released on this machine.
  const bool here_arm = platform_target() == "linux-aarch64";
  const std::string other = here_arm ? "linux-x86_64" : "linux-aarch64";
  std::string program = test::read_file(fs::path(VELMORA_BUILD_DIR) / "velmora");
  ASSERT_GT(program.size(), 20u);
  program[18] = static_cast<char>(here_arm ? 62 : 183);
  program[19] = 0;
  const fs::path build = dir_.path() / "cross build";
  fs::create_directories(build);
  test::write_file(build / "velmora", program);
  fs::permissions(build / "velmora", fs::perms(0755));
  test::write_file(build / "CMakeCache.txt", "CMAKE_PROJECT_VERSION:STATIC=" + std::string(kVersion) + "\n");

  const Ran made = release(kVersion, build.string());
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string package_name = "velmora-" + std::string(kVersion) + "-" + other;
  const json record = json::parse(test::read_file(out() / "latest.json"));
  EXPECT_TRUE(record["platforms"].contains(other)) << record.dump();
  EXPECT_FALSE(record["platforms"].contains(platform_target())) << record.dump();
  EXPECT_TRUE(fs::exists(out() / package_name));
  EXPECT_NE(test::read_file(out() / (package_name + ".minisig")).find("trusted comment: velmora " + std::string(kVersion) + " " + other),
            std::string::npos);

  // A file that is no ELF program names no platform at all.
  test::write_file(build / "velmora", "#!/bin/sh\necho velmora " + std::string(kVersion) + "\n");
  fs::remove_all(out());
  const Ran refused = release(kVersion, build.string());
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_NE(refused.output.find("cannot tell the platform it is built for"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(out() / "latest.json"));
}

TEST_F(ReleaseScript, PublishesTheWindowsProgramAndInstallerInTheSameRecord) {
  // A Windows build's output as the release needs it: velmora.exe (a PE header for x86-64
  // is all the script reads), the installer, and the version it was configured as.
  std::string exe(0x40, '\0');
  exe.replace(0, 2, "MZ");
  exe[0x3C] = 0x40;
  exe += std::string("PE\0\0", 4) + "\x64\x86" + std::string(18, '\0') + "velmora for Windows";
  const fs::path build = dir_.path() / "windows build";
  fs::create_directories(build);
  test::write_file(build / "velmora.exe", exe);
  const std::string installer = "an NSIS installer";
  test::write_file(build / ("velmora-" + std::string(kVersion) + "-setup.exe"), installer);
  test::write_file(build / "CMakeCache.txt", "CMAKE_PROJECT_VERSION:STATIC=" + std::string(kVersion) + "\n");

  const Ran made = release(kVersion, VELMORA_BUILD_DIR, build.string());
  ASSERT_EQ(made.status, 0) << made.output;
  const json record = json::parse(test::read_file(out() / "latest.json"));
  EXPECT_TRUE(record["platforms"].contains(platform_target())) << record.dump();
  const std::string package_name = "velmora-" + std::string(kVersion) + "-windows-x86_64.exe";
  EXPECT_EQ(record["platforms"]["windows-x86_64"]["url"], server_.url("/releases/" + package_name));
  EXPECT_EQ(test::read_file(out() / package_name), exe);
  EXPECT_EQ(test::read_file(out() / ("velmora-" + std::string(kVersion) + "-setup.exe")), installer);
  // What the Windows updater will check: the signature over the file and its comment.
  const auto key = MinisignKey::parse(key_->setting());
  ASSERT_TRUE(key.has_value());
  const auto minisig = decode_record_signature(record["platforms"]["windows-x86_64"]["signature"].get<std::string>());
  ASSERT_TRUE(minisig.has_value());
  const auto comment = verified_trusted_comment(*key, exe, *minisig);
  ASSERT_TRUE(comment.has_value()) << comment.error().message();
  EXPECT_EQ(*comment, "velmora " + std::string(kVersion) + " windows-x86_64");

  // A Linux program where velmora.exe belongs is refused, and nothing is published.
  test::write_file(build / "velmora.exe", test::read_file(fs::path(VELMORA_BUILD_DIR) / "velmora"));
  fs::remove_all(out());
  const Ran refused = release(kVersion, VELMORA_BUILD_DIR, build.string());
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_NE(refused.output.find("not for Windows"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(out() / "latest.json"));
}

TEST_F(ReleaseScript, RefusesAVersionTheProgramDoesNotCarry) {
  // Published under another version, the program would report its own after the update and
  // be offered again forever.
  for (const std::string version : {"99.0.0", "not-a-version"}) {
    const Ran made = release(version);
    EXPECT_NE(made.status, 0) << version << ": " << made.output;
    EXPECT_FALSE(fs::exists(out() / "latest.json")) << version;
  }
  // A test build lets the environment choose the update key; it is never published.
  if (!build_honours_environment()) GTEST_SKIP() << "this build has no test hooks to refuse";
  const Ran refused = run(
      "VELMORA_RELEASE_BUILD_DIR=" + quoted(VELMORA_BUILD_DIR) + " VELMORA_RELEASE_OUT=" + quoted((dir_.path() / "refused").string()) +
      " bash " + quoted(std::string(VELMORA_SOURCE_DIR) + "/tools/release.sh") + " " + kVersion + " " + quoted(key_->secret_file.string()));
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_NE(refused.output.find("VELMORA_TEST_HOOKS=ON"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(dir_.path() / "refused" / "latest.json"));
}

}  // namespace
}  // namespace velmora::updater
