// The release record is unsigned; only the signature's trusted comment is vouched for by
// the key. These tests serve signed packages whose comments disagree with the record, the
// running version or this system, from a loopback server, and check that nothing is
// written unless the comment reads exactly "velmora <record version> <this target>".
#include <gtest/gtest.h>

#include <string>

#include "shell/updater/updater.h"
#include "support/minisign_tool.h"
#include "support/test_http_server.h"

namespace velmora::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The two programs differ only in their payload, and both headers are for this system's target, so
// the machine gives no reason to refuse the package.
const std::string kOldProgram = test::elf_program_for(platform_target(), "velmora 1.1.5\n");
const std::string kPackage = test::elf_program_for(platform_target(), "velmora, some signed build\n");

// Differs from the running target on every system: linux-aarch64 gets linux-x86_64, all others get
// linux-aarch64.
std::string other_target() { return platform_target() == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64"; }

// The folder and server are new for each test, while the keys are made once. No record is served:
// install() builds by hand the Release that a record would lead to, so a test can pair any version
// with any signature.
class UpdateBinding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new test::TempDir();
    key_ = new test::MinisignKeyPair(test::make_key_pair(keys_->path(), "release"));
    stranger_ = new test::MinisignKeyPair(test::make_key_pair(keys_->path(), "stranger"));
  }
  static void TearDownTestSuite() {
    delete key_;
    delete stranger_;
    delete keys_;
  }

  void SetUp() override {
    // The program has a folder to itself, because minisig() writes its files one level up and
    // expect_untouched() counts the entries.
    fs::create_directories(dir_.path() / "bin");
    test::write_file(program(), kOldProgram);
    fs::permissions(program(), fs::perms(0755));
    // The same bytes are served in every case; only the claimed version and the signature vary.
    server_.serve("/velmora", {200, std::string(kPackage), {}, false});
  }

  fs::path program() const { return dir_.path() / "bin" / "velmora"; }

  // Signs the very bytes that the server hands out, so a refusal comes from the comment or the key
  // and not from a damaged package. An empty comment leaves the choice to minisign.
  std::string minisig(const test::MinisignKeyPair& key, const std::string& comment, bool legacy = false) {
    test::write_file(dir_.path() / "package", kPackage);
    return test::sign_file(key, dir_.path() / "package", legacy, comment);
  }

  // `version` is what the unsigned record claims, independent of the version named in the signed
  // comment. The running version is fixed at 1.1.5, which makes 1.2.0 an update and 1.0.0 a
  // downgrade.
  Status install(const std::string& version, const std::string& minisig_text) {
    UpdaterSettings s;
    s.endpoint = server_.url("/latest.json");
    s.public_key = key_->setting();
    s.current_version = "1.1.5";
    s.target = platform_target();
    s.executable = program();
    s.connect_timeout = 5s;
    s.record_timeout = 10s;
    s.stall_timeout = 10s;
    Release r;
    r.version = version;
    r.current_version = s.current_version;
    r.url = server_.url("/velmora");
    r.signature = test::base64(minisig_text);
    return Updater(s).download_and_install(r);
  }

  void expect_untouched(const std::string& what) const {
    EXPECT_EQ(test::read_file(program()), kOldProgram) << what;
    // Exactly one entry may remain, so a leftover temporary file fails the test even if the
    // program is intact.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "bin"), fs::directory_iterator{}), 1) << what;
  }

  static test::TempDir* keys_;
  static test::MinisignKeyPair* key_;
  static test::MinisignKeyPair* stranger_;
  test::TempDir dir_;
  test::TestHttpServer server_;
};

test::TempDir* UpdateBinding::keys_ = nullptr;
test::MinisignKeyPair* UpdateBinding::key_ = nullptr;
test::MinisignKeyPair* UpdateBinding::stranger_ = nullptr;

TEST_F(UpdateBinding, RefusesWhatTheSignedCommentDoesNotVouchFor) {
  const std::string target = platform_target();
  // The trusted comment with its signature line replaced: the text no longer verifies.
  std::string unsigned_comment = minisig(*key_, "velmora 1.2.0 " + target);
  // The search starts with the line break because "untrusted comment: " in the first line contains
  // the same words. Adding 1 steps over the break to the start of the line.
  const auto at = unsigned_comment.find("\ntrusted comment: ") + 1;
  // Only the text of that line changes; the signature over the comment is still the one made for
  // 1.2.0. The new text names 9.9.9, as the record in its case does, so versions and target agree
  // and just the signature can give it away.
  unsigned_comment.replace(at, unsigned_comment.find('\n', at) - at, "trusted comment: velmora 9.9.9 " + target);

  struct Case {
    const char* what;
    std::string version;  // the record's
    std::string minisig;
    std::string error;
  };
  // In each case the message shows which rule refused. The first one disagrees in both version and
  // target and expects the target to be reported. In the downgrade, record and comment agree and
  // the key is right, so only the comparison with 1.1.5 stops it. The default comment carries a
  // changing time, so its expected text ends at "timestamp:". The comment with two spaces shows
  // that the form must match exactly.
  const Case cases[] = {
      {"an old release served as new", "9.9.9", minisig(*key_, "velmora 0.0.1 " + other_target()),
       "the update is signed for " + other_target() + ", not for this system (" + target + ")"},
      {"another target", "1.2.0", minisig(*key_, "velmora 1.2.0 " + other_target()),
       "the update is signed for " + other_target() + ", not for this system (" + target + ")"},
      {"a comment that does not match the record", "9.9.9", minisig(*key_, "velmora 1.2.0 " + target),
       "the update is signed as version 1.2.0, but the update record says 9.9.9"},
      {"a downgrade", "1.0.0", minisig(*key_, "velmora 1.0.0 " + target),
       "the update is signed as version 1.0.0, which is not newer than the running version 1.1.5"},
      {"the running version", "1.1.5", minisig(*key_, "velmora 1.1.5 " + target),
       "the update is signed as version 1.1.5, which is not newer than the running version 1.1.5"},
      {"minisign's default comment", "1.2.0", minisig(*key_, ""), "the update's signed comment \"timestamp:"},
      {"another form of comment", "1.2.0", minisig(*key_, "velmora  1.2.0 " + target), "\" does not read \"velmora 1.2.0 " + target + "\""},
      {"an unsigned comment", "9.9.9", unsigned_comment, "the update signature's trusted comment does not verify"},
      {"another key, prehashed", "1.2.0", minisig(*stranger_, "velmora 1.2.0 " + target),
       "the update was signed with key " + stranger_->key_id() + ", not with the trusted key " + key_->key_id()},
      {"another key, legacy", "1.2.0", minisig(*stranger_, "velmora 1.2.0 " + target, true),
       "the update was signed with key " + stranger_->key_id() + ", not with the trusted key " + key_->key_id()},
  };
  for (const auto& c : cases) {
    const Status result = install(c.version, c.minisig);
    // Has to be an assertion that ends the test, since the next line reads error(), which exists
    // only for a failed result.
    ASSERT_FALSE(result.has_value()) << c.what;
    // The expected text may be any part of the message, which lets a case leave out what varies.
    EXPECT_NE(result.error().message().find(c.error), std::string::npos) << c.what << ": " << result.error().message();
    expect_untouched(c.what);
  }
}

TEST_F(UpdateBinding, InstallsWhenTheCommentNamesTheRecordsVersionAndThisSystem) {
  // Both signature forms have to be accepted. The record says "v1.2.0" and the comment "1.2.0", so
  // a leading v in the record must not count as a mismatch.
  for (bool legacy : {true, false}) {
    // Puts the old program back, or the second round would find the package already in place and
    // prove nothing.
    test::write_file(program(), kOldProgram);
    const Status result = install("v1.2.0", minisig(*key_, "velmora 1.2.0 " + platform_target(), legacy));
    ASSERT_TRUE(result.has_value()) << (legacy ? "legacy: " : "prehashed: ") << result.error().message();
    EXPECT_EQ(test::read_file(program()), kPackage);
  }
}

}  // namespace
}  // namespace velmora::updater
