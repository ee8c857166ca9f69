/*
 * Drives the updater from the release record to the replaced program file, using a loopback server
 * and a real signed package. The fixture tests set what the server answers, run a check or a
 * download, and then look at the installed file, its folder and the error text. A successful check
 * leaves its release in the updater, and installing the last release depends on that, while other
 * tests pass in a hand-made release to skip the record. The remaining tests call the record
 * parser, the program header check, the build settings and the address rule directly, without a
 * server.
 */
#include "shell/updater/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "shell/updater/http_fetch.h"
#include "shell/updater/install.h"
#include "support/minisign_tool.h"
#include "support/signed_release.h"
#include "support/test_http_server.h"

namespace velmora::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TestHttpServer;

// Both programs start with an ELF header for the running system, because the updater refuses a
// package whose header names another one.
const std::string kOldProgram = test::elf_program_for(platform_target(), "velmora 1.1.5\n");
const std::string kNewProgram = test::elf_program_for(platform_target(), "velmora 1.2.0, the new program\n");

using test::release_record;

// A signed 1.2.0 package for this system and an installed 1.1.5 "velmora" it replaces.
class UpdaterTest : public test::SignedReleaseTest {
 protected:
  // The mode is set explicitly so that the result does not depend on the umask, and the install
  // test can compare against 0755.
  void SetUp() override {
    install("velmora", kOldProgram, kNewProgram);
    fs::permissions(target_, fs::perms(0755));
  }

  // Builds by hand what a check would have found, so a test can pair any address with any
  // signature without serving a record for it.
  Release release_for(const std::string& url, const std::string& signature) const {
    Release r;
    r.version = "1.2.0";
    r.current_version = "1.1.5";
    r.url = url;
    r.signature = signature;
    return r;
  }

  // Gives success a text of its own, so that an unexpected success shows up as a readable
  // difference in the comparison.
  static std::string error_of(const Status& s) { return s ? std::string("(succeeded)") : s.error().message(); }
};

TEST_F(UpdaterTest, ChecksThenInstallsBySwappingInANewFile) {
  Updater updater(settings());
  const auto found = updater.check();
  ASSERT_TRUE(found.has_value()) << found.error().message();
  ASSERT_TRUE(found->has_value());
  // Compares the serialized text, so member names and their order count as well as the values.
  EXPECT_EQ((*found)->to_page_json().dump(),
            R"({"version":"1.2.0","currentVersion":"1.1.5","body":"Faster launches.\nFixes.","date":"2025-02-01T10:00:00Z"})");

  // A reader of the old program (the running process) keeps the old file: it is replaced by
  // rename, never rewritten in place.
  const int old_fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  // The descriptor must be opened before the install: it pins the old file, which stays readable
  // through it after its name points elsewhere.
  ASSERT_GE(old_fd, 0);
  struct stat before {};
  ::fstat(old_fd, &before);

  // Takes no release argument; it installs the one remembered by the check above.
  ASSERT_TRUE(updater.download_and_install_last().has_value());

  EXPECT_EQ(test::read_file(target_), kNewProgram);
  struct stat after {};
  ASSERT_EQ(::stat(target_.c_str(), &after), 0);
  // The mask drops the file type and keeps the permission bits along with setuid, setgid and
  // sticky.
  EXPECT_EQ(after.st_mode & 07777, 0755u);
  // A different inode shows that the name now leads to another file. The old number cannot have
  // been reused, since the open descriptor still holds that file.
  EXPECT_NE(after.st_ino, before.st_ino);
  char old_bytes[256] = {};
  // Reads from offset 0 through the old descriptor. An in-place rewrite would show the new bytes
  // here. The buffer has to be large enough for the whole old program, or the comparison fails.
  const auto n = ::pread(old_fd, old_bytes, sizeof old_bytes, 0);
  EXPECT_EQ(std::string_view(old_bytes, static_cast<std::size_t>(n)), kOldProgram);
  ::close(old_fd);
  // The program must be the only entry left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator{}), 1) << "temporary file left";
  EXPECT_FALSE(updater.download_in_progress());
}

TEST_F(UpdaterTest, InstallsThroughALinkAndWithALegacySignature) {
  // A wrapper link to the program: the program is replaced, the link stays a link.
  const auto link = dir_.path() / "velmora-link";
  // The updater is given the link as its executable. Renaming over that path would turn the link
  // into a regular file and leave the real program old, so the link has to be resolved first.
  fs::create_symlink(target_, link);
  auto s = settings();
  s.executable = link;
  Updater updater(s);
  ASSERT_TRUE(updater.download_and_install(
      release_for(server_.url("/velmora"), signature_for(*key_, kNewProgram, "velmora 1.2.0 " + platform_target(), /*legacy=*/true))));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::read_file(target_), kNewProgram);
}

TEST_F(UpdaterTest, CheckOutcomesForRecordsAndServers) {
  const auto url = server_.url("/velmora");
  // The error is matched as a part of the message, because the full text can hold the address with
  // its changing port.
  struct Case {
    const char* name;
    TestHttpServer::Response response;
    const char* error;  // nullptr: no update, and no error
  };
  // The older record without an entry for this platform is no error, because the version is
  // compared before the platform is looked up; the same gap in a 1.2.0 record is one. The
  // oversized body is 2 << 20 bytes, 2 MiB of spaces against a 1 MiB limit, and must be refused
  // for its size, not as bad JSON.
  const Case cases[] = {
      {"older", {200, release_record("1.1.4", url, signature_), {}, false}, nullptr},
      {"same", {200, release_record("1.1.5", url, signature_), {}, false}, nullptr},
      {"same with v", {200, release_record("v1.1.5", url, signature_), {}, false}, nullptr},
      {"pre-release of the current", {200, release_record("1.1.5-rc.1", url, signature_), {}, false}, nullptr},
      {"older, even without our platform", {200, release_record("1.0.0", url, signature_, "plan9-mips"), {}, false}, nullptr},
      {"404", {404, "gone", {}, false}, "the update server answered HTTP 404 for the update record at "},
      {"500", {500, "oops", {}, false}, "the update server answered HTTP 500"},
      {"bad JSON", {200, "{\"version\": \"1.2.0\",", {}, false}, "the update record is not valid JSON"},
      {"HTML page", {200, "<html>maintenance</html>", {}, false}, "the update record is not valid JSON"},
      {"number out of range", {200, R"({"version": "1.2.0", "size": 1e99999})", {}, false}, "the update record is not valid JSON"},
      // Unsigned and under the size limit, yet deep enough to overflow a recursive reader.
      {"nested 170,000 deep",
       {200, "{\"version\": \"1.2.0\", \"x\": " + std::string(170'000, '[') + std::string(170'000, ']') + "}", {}, false},
       "the update record is nested deeper than 128 levels"},
      {"not an object", {200, "[1,2]", {}, false}, "the update record is not a JSON object"},
      {"no version", {200, R"({"platforms":{}})", {}, false}, "the update record has no \"version\""},
      {"bad version", {200, release_record("next", url, signature_), {}, false}, "the update record has an invalid version"},
      {"no platform entry",
       {200, release_record("1.2.0", url, signature_, "plan9-mips"), {}, false},
       "the update record has no package for this platform ("},
      {"no signature", {200, release_record("1.2.0", url, ""), {}, false}, "has no signature"},
      {"record over the size limit", {200, std::string(2 << 20, ' '), {}, false}, "the update record is larger than the 1 MiB limit"},
  };
  for (const auto& c : cases) {
    server_.serve("/latest.json", c.response);
    // A new updater for each case keeps a release remembered in one from affecting the next.
    Updater updater(settings());
    const auto result = updater.check();
    // Two levels are checked: the outer result says whether the check worked, the inner optional
    // whether it found an update.
    if (c.error == nullptr) {
      ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
      EXPECT_FALSE(result->has_value()) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_NE(result.error().message().find(c.error), std::string::npos) << c.name << ": " << result.error().message();
    }
  }
  expect_untouched();
}

TEST_F(UpdaterTest, NoUpdateForgetsTheLastReleaseButAFailureKeepsIt) {
  Updater updater(settings());
  ASSERT_TRUE(updater.check().has_value());
  ASSERT_TRUE(updater.last_release().has_value());
  // A server failure says nothing about whether the known release is still on offer, so the
  // release must survive it.
  server_.serve("/latest.json", {500, "", {}, false});
  EXPECT_FALSE(updater.check().has_value());
  EXPECT_TRUE(updater.last_release().has_value());
  // This answer is valid and offers the version already installed, so the remembered release is
  // dropped and installing the last one has nothing to work on.
  server_.serve("/latest.json", {200, release_record("1.1.5", server_.url("/velmora"), signature_), {}, false});
  EXPECT_TRUE(updater.check().has_value());
  EXPECT_FALSE(updater.last_release().has_value());
  EXPECT_EQ(error_of(updater.download_and_install_last()), "no update is known; check for updates first");
}

TEST_F(UpdaterTest, RefusesNonHttpsRemotesAndReportsAnUnreachableServer) {
  auto s = settings();
  // The refusal comes from the address alone, before a connection is tried, so the host need not
  // exist.
  s.endpoint = "http://updates.example.com/latest.json";
  EXPECT_EQ(Updater(s).check().error().message(), "refusing the non-HTTPS update address http://updates.example.com/latest.json");
  // Plain HTTP is allowed on loopback, so this address passes the address rule and fails only when
  // connecting.
  s.endpoint = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/latest.json";
  const auto offline = Updater(s).check();
  ASSERT_FALSE(offline.has_value());
  // Only the beginning is compared, as the reason after it can differ between systems.
  EXPECT_TRUE(offline.error().message().starts_with("could not reach the update server: ")) << offline.error().message();
  s.endpoint = "";
  EXPECT_EQ(Updater(s).check().error().message(), "no update address is configured");
}

TEST_F(UpdaterTest, RedirectsAreFollowedOnlyWithoutADowngrade) {
  // The first redirect stays on the loopback server and is followed to the real record. The second
  // leads to plain HTTP on a remote host, which is refused even though the starting address was
  // allowed.
  server_.serve("/moved.json", {302, "", {{"Location", server_.url("/latest.json")}}, false});
  server_.serve("/away.json", {302, "", {{"Location", "http://updates.example.com/latest.json"}}, false});
  auto s = settings();
  s.endpoint = server_.url("/moved.json");
  const auto moved = Updater(s).check();
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  EXPECT_TRUE(moved->has_value());
  s.endpoint = server_.url("/away.json");
  EXPECT_EQ(Updater(s).check().error().message(),
            "refusing the update server's redirect to the non-HTTPS address http://updates.example.com/latest.json");
}

TEST_F(UpdaterTest, FailedDownloadsLeaveTheInstalledProgramUntouched) {
  std::string tampered(kNewProgram);
  // Replaces the final newline, so the header and the length stay right and only the signature can
  // reveal the change.
  tampered.back() = '!';
  const std::string not_a_program = "#!/bin/sh\necho hi\n";
  server_.serve("/tampered", {200, tampered, {}, false});
  server_.serve("/script", {200, not_a_program, {}, false});
  server_.serve("/big", {200, std::string(4096, '\x7f'), {}, false});
  // Signed as this system's release, yet built for another processor or word size.
  const std::string other_arch = platform_target() == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64";
  const std::string foreign = test::elf_program_for(other_arch, "velmora 1.2.0 for another machine\n");
  // Class 1 means 32-bit, while 183 (AArch64) or 62 (x86-64) is this system's own machine number.
  // Only the word size is wrong.
  const std::string word_size = test::elf_program(1, platform_target() == "linux-aarch64" ? 183 : 62, "velmora 1.2.0, 32-bit\n");
  server_.serve("/foreign", {200, foreign, {}, false});
  server_.serve("/word-size", {200, word_size, {}, false});

  struct Case {
    const char* name;
    std::string url;
    std::string signature;
    const char* error;
  };
  // The script and the two foreign programs are signed by the release key with the expected
  // trusted comment, so they get past the signature and must be stopped by the program check. The
  // oversized package does not match its signature either, yet the size is what gets reported, so
  // the limit applies before verification.
  const Case cases[] = {
      {"wrong key", server_.url("/velmora"), signature_for(*other_key_, kNewProgram), "the update was signed with key "},
      {"tampered file", server_.url("/tampered"), signature_, "the update signature does not match the downloaded file"},
      {"missing signature", server_.url("/velmora"), "", "the update has no signature"},
      {"garbage signature", server_.url("/velmora"), "bm90IGEgc2lnbmF0dXJl", "the update signature is malformed: "},
      {"package 404", server_.url("/nowhere"), signature_, "the update server answered HTTP 404 for the update package"},
      {"non-HTTPS package", "http://downloads.example.com/velmora", signature_,
       "refusing the non-HTTPS update address http://downloads.example.com/velmora"},
      {"signed but not a program", server_.url("/script"), signature_for(*key_, not_a_program),
       "the update package is not a program for this system"},
      {"over the size limit", server_.url("/big"), signature_, "the update package is larger than the 1 KiB limit"},
      {"signed program for another machine", server_.url("/foreign"), signature_for(*key_, foreign),
       "the update package is a program for linux-"},
      {"signed program of another word size", server_.url("/word-size"), signature_for(*key_, word_size),
       "the update package is a program for linux-machine "},
  };
  auto s = settings();
  // 1 KiB still has room for the small test programs, while the 4096 bytes served at "/big" exceed
  // it.
  s.max_package_bytes = 1024;
  Updater updater(s);
  for (const auto& c : cases) {
    // The streamed text is evaluated only when the expectation fails; it then repeats the download
    // to show the message.
    EXPECT_NE(error_of(updater.download_and_install(release_for(c.url, c.signature))).find(c.error), std::string::npos)
        << c.name << ": " << error_of(updater.download_and_install(release_for(c.url, c.signature)));
    // Checked inside the loop, so a leftover file or a changed program is noticed right after the
    // case that caused it.
    expect_untouched();
  }

  auto bad_key = settings();
  // The address and signature are good here, so the unusable key is the only reason to fail.
  bad_key.public_key = "RWQnot-a-key";
  EXPECT_NE(error_of(Updater(bad_key).download_and_install(release_for(server_.url("/velmora"), signature_)))
                .find("not a valid minisign public key"),
            std::string::npos);
  expect_untouched();
}

TEST_F(UpdaterTest, ASecondDownloadWhileOneRunsFailsAtOnce) {
  // The last member holds the response back, which keeps the first download running until
  // release() is called.
  server_.serve("/velmora", {200, std::string(kNewProgram), {}, true});
  Updater updater(settings());
  const auto release = release_for(server_.url("/velmora"), signature_);
  // The lambda uses the updater and the release by reference. Both are declared earlier, and a
  // future from std::async waits in its destructor, so they outlive the thread even if an
  // assertion ends the test early.
  auto first = std::async(std::launch::async, [&] { return updater.download_and_install(release); });
  // Once the request has arrived, the first download is certain to be under way. Without this wait
  // the second call could get in first.
  ASSERT_TRUE(server_.wait_for_request("/velmora", 10s));
  EXPECT_TRUE(updater.download_in_progress());

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(updater.download_and_install(release)), "an update download is already in progress");
  // A second call that queued behind the held download would not return in time, so the bound
  // tells refusing from waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // The refused call must not have sent a request of its own.
  EXPECT_EQ(server_.hits("/velmora"), 1);
  EXPECT_EQ(test::read_file(target_), kOldProgram);  // nothing installed before the first finishes

  // Has to come before get(), which would otherwise wait on a response that is still held.
  server_.release();
  const auto result = first.get();
  EXPECT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(test::read_file(target_), kNewProgram);
  EXPECT_FALSE(updater.download_in_progress());
}

TEST_F(UpdaterTest, MissingInstallTargetIsAnError) {
  auto s = settings();
  s.executable = dir_.path() / "no-such-program";
  EXPECT_EQ(error_of(Updater(s).download_and_install(release_for(server_.url("/velmora"), signature_))),
            "the installed program was not found at " + s.executable.string());
  // A missing program is an error and must not turn into a first-time install at that path.
  EXPECT_FALSE(fs::exists(s.executable));
}

TEST(ReleaseRecordTest, OptionalMembersReachThePageAsEmptyBodyAndNullDate) {
  const std::string target = platform_target();
  // Makes a fragment such as "platforms":{"linux-x86_64":{...}} without outer braces, so each
  // record can put its own members in front of it.
  const std::string platforms = R"("platforms":{")" + target + R"(":{"url":"https://example.com/v","signature":"c2ln"}})";
  struct Case {
    std::string record;
    const char* current;
    const char* page;
  };
  // The first record leaves out notes and date, the second sets them to null; both must reach the
  // page as an empty body and a null date. The first also shows the leading v being dropped:
  // "v1.2.0-rc.1" becomes "1.2.0-rc.1".
  const Case cases[] = {
      // (A pre-release is offered to a pre-release only.)
      {"{\"version\":\"v1.2.0-rc.1\"," + platforms + "}", "1.2.0-beta.1",
       R"({"version":"1.2.0-rc.1","currentVersion":"1.2.0-beta.1","body":"","date":null})"},
      {"{\"version\":\"1.2.0\",\"notes\":null,\"pub_date\":null," + platforms + "}", "1.1.5",
       R"({"version":"1.2.0","currentVersion":"1.1.5","body":"","date":null})"},
  };
  for (const auto& c : cases) {
    const auto release = parse_release_record(c.record, c.current, target);
    ASSERT_TRUE(release.has_value()) << release.error().message();
    ASSERT_TRUE(release->has_value());
    EXPECT_EQ((*release)->to_page_json().dump(), c.page);
  }
  // Absent and null notes are accepted, but a number is an error and is not treated as missing
  // text.
  const auto wrong_type = parse_release_record("{\"version\":\"1.2.0\",\"notes\":7," + platforms + "}", "1.1.5", target);
  ASSERT_FALSE(wrong_type.has_value());
  EXPECT_EQ(wrong_type.error().message(), "the update record has \"notes\" that are not text");
}

TEST(ProgramTargetTest, OnlyAProgramOfTheTargetsFormatClassAndMachinePasses) {
  // A PE image: "MZ", e_lfanew at 0x3c, "PE\0\0" and the COFF machine.
  auto pe = [](unsigned machine) {
    // Starts as 128 zero bytes, so the fields not set below read as zero.
    std::string b(0x80, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // Only the low byte of the little-endian offset is needed: 0x40 places the PE signature at
    // byte 64, right after the DOS header.
    b[0x3C] = 0x40;
    // The length is given because a plain C string would end at the first NUL and lose the two
    // zero bytes of the signature.
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    // The machine follows the four signature bytes, low byte first: 0x8664 is stored as 0x64, then
    // 0x86.
    b[0x44] = static_cast<char>(machine & 0xFF);
    b[0x45] = static_cast<char>(machine >> 8);
    return b;
  };
  std::string big_endian = test::elf_program(2, 62, "x");
  // Byte 5 of an ELF file gives its byte order, 1 for little-endian and 2 for big-endian. The
  // machine field is still written little-endian, so the byte order has to be looked at first.
  big_endian[5] = 2;
  struct Case {
    const char* what;
    std::string bytes;
    const char* target;
    const char* reason;  // nullptr: it is a program for the target
  };
  // Class and machine are judged together: machine 62 passes as 64-bit, but as 32-bit it has no
  // target name and is reported by number, 0x3e. The cut-short file has the right magic, class and
  // byte order in its 6 bytes, but ends before the machine field at offset 18.
  const Case cases[] = {
      {"x86-64 ELF", test::elf_program(2, 62, "x"), "linux-x86_64", nullptr},
      {"aarch64 ELF", test::elf_program(2, 183, "x"), "linux-aarch64", nullptr},
      {"aarch64 ELF on x86-64", test::elf_program(2, 183, "x"), "linux-x86_64",
       "the update package is a program for linux-aarch64, not for this system (linux-x86_64)"},
      {"i386 ELF on x86-64", test::elf_program(1, 3, "x"), "linux-x86_64",
       "the update package is a program for linux-i686, not for this system (linux-x86_64)"},
      {"32-bit x86-64 machine", test::elf_program(1, 62, "x"), "linux-x86_64",
       "the update package is a program for linux-machine 0x3e (32-bit), not for this system (linux-x86_64)"},
      {"big-endian", big_endian, "linux-x86_64",
       "the update package is a program for linux-big-endian, not for this system (linux-x86_64)"},
      {"cut short",
       std::string("\x7f"
                   "ELF\x02\x01",
                   6),
       "linux-x86_64", "the update package is not a program for this system (linux-x86_64)"},
      {"script", "#!/bin/sh\n", "linux-x86_64", "the update package is not a program for this system (linux-x86_64)"},
      {"PE on Linux", pe(0x8664), "linux-x86_64", "the update package is not a program for this system (linux-x86_64)"},
      {"x86-64 PE", pe(0x8664), "windows-x86_64", nullptr},
      {"arm64 PE on x86-64", pe(0xAA64), "windows-x86_64",
       "the update package is a program for windows-aarch64, not for this system (windows-x86_64)"},
      {"ELF on Windows", test::elf_program(2, 62, "x"), "windows-x86_64",
       "the update package is not a program for this system (windows-x86_64)"},
  };
  for (const auto& c : cases) {
    // Takes the target as an argument, so both Windows and Linux rules can be tested on one
    // system.
    const auto runs = check_program_for(c.bytes, c.target);
    if (c.reason == nullptr)
      EXPECT_TRUE(runs) << c.what << ": " << runs.error().message();
    else
      EXPECT_EQ(runs ? std::string("runs") : runs.error().message(), c.reason) << c.what;
  }
}

TEST(ReleaseRecordTest, APreReleaseIsOfferedOnlyToAPreRelease) {
  struct Case {
    const char* current;
    const char* offered;
    bool taken;
  };
  // Build metadata does not make a pre-release: "1.1.5+build.7" is refused the rc just as "1.1.5"
  // is. A pre-release may move to a later pre-release, even of another version, or to a finished
  // one.
  const Case cases[] = {
      {"1.1.5", "1.2.0-beta.1", false},       {"1.1.5+build.7", "1.2.0-rc.1", false}, {"1.1.5", "1.2.0", true},
      {"1.2.0-beta.1", "1.2.0-beta.2", true}, {"1.2.0-beta.1", "1.2.0", true},        {"1.1.5-rc.1", "1.3.0-alpha", true},
  };
  for (const auto& c : cases) {
    // The placeholder signature is enough, because parsing needs one to be present but does not
    // verify it.
    const auto r = parse_release_record(release_record(c.offered, "https://example.com/velmora", "sig"), c.current, platform_target());
    ASSERT_TRUE(r.has_value()) << c.current << " -> " << c.offered << ": " << r.error().message();
    EXPECT_EQ(r->has_value(), c.taken) << c.current << " -> " << c.offered;
  }
}

TEST(UpdaterSettingsTest, EnvironmentOverridesTheBuildSettings) {
  ::setenv("VELMORA_UPDATE_ENDPOINT", "http://127.0.0.1:9/latest.json", 1);
  ::setenv("VELMORA_UPDATE_PUBKEY", "test-key", 1);
  // Passing true makes the environment count whatever the build's own setting is. The version and
  // target checked below still come from the build.
  auto s = UpdaterSettings::from_build(true);
  EXPECT_EQ(s.endpoint, "http://127.0.0.1:9/latest.json");
  EXPECT_EQ(s.public_key, "test-key");
  EXPECT_EQ(s.current_version, "1.1.5");
  EXPECT_EQ(s.target, platform_target());

  ::setenv("VELMORA_UPDATE_ENDPOINT", "", 1);  // empty counts as unset
  ::unsetenv("VELMORA_UPDATE_PUBKEY");
  // An empty endpoint and an unset key both fall back to the built-in values. The variables belong
  // to the whole process, so they are cleared again for the tests that run later.
  s = UpdaterSettings::from_build(true);
  EXPECT_TRUE(s.endpoint.starts_with("https://")) << s.endpoint;
  EXPECT_EQ(s.public_key.size(), 152u);
  ::unsetenv("VELMORA_UPDATE_ENDPOINT");
}

TEST(UpdateUrlTest, AllowsHttpsAnywhereAndPlainHttpOnlyOnLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"https://updates.velmora.app/latest.json", true},
      {"HTTPS://updates.velmora.app/latest.json", true},
      {"http://127.0.0.1:8080/latest.json", true},
      {"http://localhost/latest.json", true},
      {"http://[::1]:8080/latest.json", true},
      {"http://updates.velmora.app/latest.json", false},
      {"http://127.0.0.1.evil.example/latest.json", false},
      {"http://localhost.evil.example/latest.json", false},
      {"http://127.0.0.1@evil.example/latest.json", false},  // user info, remote host
      {"http://10.0.0.1/latest.json", false},
      {"ftp://updates.velmora.app/latest.json", false},
      {"file:///tmp/latest.json", false},
      {"updates.velmora.app/latest.json", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(check_update_url(url).has_value(), allowed) << url;
}

}  // namespace
}  // namespace velmora::updater
