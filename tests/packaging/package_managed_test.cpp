// A program that a package manager owns is never replaced by the updater: it is reported as
// updated through the package manager, and a download is refused before anything is fetched
// or written, without asking for more rights.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/updater/install.h"
#include "shell/updater/updater.h"
#include "support/minisign_tool.h"
#include "support/test_http_server.h"

namespace velmora::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Decides from file permissions and dpkg's file lists whether the updater may replace a program,
// then checks that the updater obeys the answer. The fixture builds a small install in a temporary
// folder, with a separate folder standing in for dpkg's, so the system's own package data plays no
// part. The first two tests ask the question directly, one cause at a time. The last runs a real
// check and download against a local server, first with the program listed and then with the
// listing gone.
const std::string kOldProgram = test::elf_program_for(platform_target(), "velmora 1.1.5\n");
const std::string kNewProgram = test::elf_program_for(platform_target(), "velmora 1.2.0\n");
constexpr uid_t kNobody = 65534;

// The answer of updated_by_package_manager() as an ordinary user sees it: root passes every
// permission check, so as root the question is asked from a child running as "nobody".
bool managed_for_an_ordinary_user(const fs::path& program, const fs::path& dpkg_info) {
  // Permissions already bind an ordinary user, so no child is needed.
  if (::geteuid() != 0) return updated_by_package_manager(program, dpkg_info);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Status 3 lies outside the two answers 0 and 1, so a failed switch cannot pass for one.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    ::_exit(updated_by_package_manager(program, dpkg_info) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal or ending with a status above 1 gave no answer; throwing keeps that
  // from counting as "not managed".
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error("the unprivileged check did not run");
  return WEXITSTATUS(status) == 1;
}

class PackageManaged : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child running as kNobody has to reach program_ through this folder, so other users need
    // search permission on it.
    fs::permissions(dir_.path(), fs::perms(0755));
    folder_ = dir_.path() / "bin";
    fs::create_directories(folder_);
    program_ = folder_ / "velmora";
    test::write_file(program_, kOldProgram);
    fs::permissions(program_, fs::perms(0755));
    dpkg_ = dir_.path() / "dpkg-info";
    fs::create_directories(dpkg_);
  }
  void TearDown() override {
    // A case may leave the folder at 0555, where an ordinary user cannot delete the files in it.
    // The error_code form keeps a failure here from throwing.
    std::error_code ec;
    fs::permissions(folder_, fs::perms(0755), ec);
  }
  void list_in_dpkg(const std::string& lines) const { test::write_file(dpkg_ / "velmora.list", lines); }

  test::TempDir dir_;
  fs::path folder_;
  fs::path program_;
  fs::path dpkg_;
};

TEST_F(PackageManaged, AProgramTheUserCannotReplaceIsTheSystemsToUpdate) {
  struct Case {
    const char* what;
    fs::perms folder;
    fs::perms file;
    bool managed;
  };
  // Owner, group and others get the same bits in each row, so a row means the same whether the
  // asking user owns the files or is the child under kNobody. No dpkg list exists here, so
  // permissions alone decide.
  const Case cases[] = {
      {"file and folder writable (a per-user install)", fs::perms(0777), fs::perms(0777), false},
      {"folder read-only: the new file cannot be renamed in", fs::perms(0555), fs::perms(0777), true},
      {"program read-only in a writable folder", fs::perms(0777), fs::perms(0555), true},
      {"both read-only (a system-wide install)", fs::perms(0555), fs::perms(0555), true},
  };
  for (const auto& c : cases) {
    fs::permissions(folder_, fs::perms(0755));
    fs::permissions(program_, c.file);
    fs::permissions(folder_, c.folder);
    EXPECT_EQ(managed_for_an_ordinary_user(program_, dpkg_), c.managed) << c.what;
  }
}

TEST_F(PackageManaged, AProgramDpkgListsIsManagedEvenWhenWritable) {
  // A path through this link differs from program_ as text but leads to the same file, so
  // comparing strings alone would miss it.
  const fs::path link = dir_.path() / "usr-bin";
  fs::create_directory_symlink(folder_, link);
  struct Case {
    const char* what;
    std::string list;  // "" = no velmora.list at all
    bool managed;
  };
  const Case cases[] = {
      {"no velmora package", "", false},
      {"listed by its own path", "/.\n/usr\n" + program_.string() + "\n/usr/bin/velmoractl\n", true},
      {"listed through a linked folder (merged /usr)", "/.\n" + (link / "velmora").string() + "\n", true},
      {"the package lists other files only", "/.\n/usr/bin/velmora\n" + (folder_ / "velmoractl").string() + "\n", false},
  };
  for (const auto& c : cases) {
    // Clears the previous row's list; removing a file that does not exist is no error.
    fs::remove(dpkg_ / "velmora.list");
    if (!c.list.empty()) list_in_dpkg(c.list);
    // Asked without the switch to kNobody: program and folder are writable, so only the list can
    // make the answer true.
    EXPECT_EQ(updated_by_package_manager(program_, dpkg_), c.managed) << c.what;
  }
}

TEST_F(PackageManaged, TheUpdaterReportsTheReleaseButNeverFetchesOrWritesIt) {
  const auto keys = test::TempDir();
  const auto key = test::make_key_pair(keys.path(), "release");
  const fs::path to_sign = dir_.path() / "package";
  test::write_file(to_sign, kNewProgram);
  // The signature must be genuine, since the end of this test installs the package for real.
  const std::string signature = test::base64(test::sign_file(key, to_sign, false, "velmora 1.2.0 " + platform_target()));
  test::TestHttpServer server;
  json record = {{"version", "1.2.0"}, {"notes", ""}};
  record["platforms"][platform_target()] = {{"url", server.url("/velmora")}, {"signature", signature}};
  server.serve("/latest.json", {200, record.dump(), {}, false});
  server.serve("/velmora", {200, std::string(kNewProgram), {}, false});
  list_in_dpkg("/.\n" + program_.string() + "\n");

  UpdaterSettings s;
  s.endpoint = server.url("/latest.json");
  s.public_key = key.setting();
  s.current_version = "1.1.5";
  s.target = platform_target();
  s.executable = program_;
  s.dpkg_info_dir = dpkg_;
  s.connect_timeout = 5s;
  Updater updater(s);

  const auto found = updater.check();
  // The outer value tells that the check worked, the inner one that a release was found: 1.2.0 is
  // newer than 1.1.5.
  ASSERT_TRUE(found.has_value()) << found.error().message();
  ASSERT_TRUE(found->has_value());
  EXPECT_TRUE(updater.updates_through_package_manager());

  // Takes no argument: it works on the release that check() found, so check() has to run first.
  const auto done = updater.download_and_install_last();
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message(),
            "Velmora at " + program_.string() + " was installed by the package manager; updates come through the package manager");
  EXPECT_EQ(server.hits("/velmora"), 0);
  EXPECT_EQ(test::read_file(program_), kOldProgram);
  // One entry means the program alone, with no partial download beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);

  // Without the package manager's claim the same updater installs it.
  fs::remove(dpkg_ / "velmora.list");
  // The same Updater is asked again without a new check(), so its answer has to follow what the
  // dpkg folder holds now.
  EXPECT_FALSE(updater.updates_through_package_manager());
  ASSERT_TRUE(updater.download_and_install_last().has_value());
  EXPECT_EQ(test::read_file(program_), kNewProgram);
}

}  // namespace
}  // namespace velmora::updater
