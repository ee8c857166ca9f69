// Installing a command-line tool without root: the terminal text installs into npm's
// global folder only when the user may write there, else into ~/.local, and explains a
// missing npm. Run for real with a stand-in npm, as a user who is not root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/launcher_text.h"
#include "platform/programs.h"
#include "support/test_env.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::read_file;
using velmora::testing::write_file;

class NpmInstall : public ::testing::Test {
 protected:
  // World-readable, because the script may run as another user.
  fs::path dir_ = [] {
    char tmpl[] = "/tmp/velmora-npm-XXXXXX";
    fs::path d = ::mkdtemp(tmpl);
    ::chmod(d.c_str(), 0777);
    return d;
  }();
  ~NpmInstall() override { fs::remove_all(dir_); }

  fs::path standin_bin() {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    write_file(bin / "npm",
               "#!/bin/sh\ncase \"$1\" in\n  prefix) echo \"$NPM_PREFIX\" ;;\n  install) echo \"$*\" >> \"$NPM_LOG\" ;;\nesac\n");
    ::chmod((bin / "npm").c_str(), 0755);
    ::chmod(bin.c_str(), 0755);
    return bin;
  }

  // Runs the install text with PATH limited to `path`, as `user` when given (needs root).
  testing::CtlResult run(const std::string& path, const fs::path& prefix, const std::string& user = "") {
    const std::string script = platform::linux_text::npm_install_script("@vendor/tool", "Tool CLI");
    std::vector<std::string> args;
    if (!user.empty()) args = {"-u", user, "--"};
    args.insert(args.end(), {"env", "-i", "PATH=" + path, "HOME=" + (dir_ / "home").string(), "NPM_PREFIX=" + prefix.string(),
                             "NPM_LOG=" + (dir_ / "npm.log").string(), "/bin/sh", "-c", script});
    return testing::as_ctl_result(platform::run_capture(user.empty() ? "/usr/bin/env" : "/usr/sbin/runuser",
                                                        user.empty() ? std::vector<std::string>(args.begin() + 1, args.end()) : args,
                                                        true));
  }
};

TEST_F(NpmInstall, MissingNpmIsExplainedWithThePackagesToInstall) {
  const auto r = run("/nonexistent", dir_);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("npm was not found, so Tool CLI cannot be installed."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sudo apt install nodejs npm"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "npm.log"));
}

TEST_F(NpmInstall, AWritableGlobalFolderGetsThePlainGlobalInstall) {
  const fs::path prefix = dir_ / "own-prefix";
  fs::create_directories(prefix / "lib" / "node_modules");
  fs::create_directories(prefix / "bin");
  const auto r = run(standin_bin().string() + ":/usr/bin:/bin", prefix);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(dir_ / "npm.log"), "install -g @vendor/tool\n");
}

TEST_F(NpmInstall, ASystemOwnedGlobalFolderInstallsIntoTheUsersOwnPrefix) {
  if (::geteuid() != 0 || !fs::exists("/usr/sbin/runuser")) GTEST_SKIP() << "needs root to act as another user";
  // Debian's layout: npm's global folder is /usr, writable by root only.
  const fs::path prefix = dir_ / "system-prefix";
  fs::create_directories(prefix / "lib" / "node_modules");
  fs::create_directories(prefix / "bin");
  for (const auto& d : {prefix, prefix / "lib", prefix / "lib" / "node_modules", prefix / "bin"}) ::chmod(d.c_str(), 0755);
  const auto r = run(standin_bin().string() + ":/usr/bin:/bin", prefix, "nobody");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("is not writable; installing into ~/.local instead."), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir_ / "npm.log"), "install -g --prefix " + (dir_ / "home" / ".local").string() + " @vendor/tool\n");
}

}  // namespace
}  // namespace velmora
