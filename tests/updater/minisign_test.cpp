/*
 * Checks minisign key parsing, signature verification and the decoding of a release record's
 * signature against output of the real tool. The fixture keeps one folder with two key pairs and a
 * package file for the whole suite, and the tests sign that package again in whichever form they
 * need. Damaged inputs are made by editing genuine keys and signatures, so a refusal can be traced
 * to the part that was changed. Where a failure has a code of its own, the tests pin that code
 * beside the English message.
 */
#include "shell/updater/minisign.h"

#include <gtest/gtest.h>

#include "shell/updater/updater.h"
#include "support/minisign_tool.h"

namespace velmora::updater {
namespace {

using test::base64;

// Two key pairs and a signed file, made once: minisign is the reference implementation.
class MinisignTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The folder has to come first because the key pairs and the
  // package are written into it. The pointers are static since each test gets its own fixture
  // object while the keys are shared.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    alice_ = new test::MinisignKeyPair(test::make_key_pair(dir_->path(), "alice"));
    bob_ = new test::MinisignKeyPair(test::make_key_pair(dir_->path(), "bob"));
    test::write_file(dir_->path() / "package", kData);
  }
  static void TearDownTestSuite() {
    delete alice_;
    delete bob_;
    delete dir_;
  }

  // Uses EXPECT because ASSERT cannot appear in a function that returns a value. A key that fails
  // to parse is therefore recorded as a failure and the caller goes on with a default key.
  static MinisignKey key(const test::MinisignKeyPair& pair) {
    auto parsed = MinisignKey::parse(pair.setting());
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message());
    return parsed.value_or(MinisignKey{});
  }
  // Runs the tool on the package file at each call. That file holds exactly kData, so a check
  // passes only when it is given those same bytes.
  static std::string sign(const test::MinisignKeyPair& pair, bool legacy, const std::string& comment = "") {
    return test::sign_file(pair, dir_->path() / "package", legacy, comment);
  }
  static std::string error_of(const Result<std::string>& r) { return r ? std::string("(verified)") : r.error().message(); }

  // The literal is split after the escape because a hex escape swallows the hex digits that follow
  // it: in one piece, the E of ELF would become part of the number.
  static constexpr std::string_view kData =
      "\x7f"
      "ELF velmora 1.2.0 payload\n";
  static test::TempDir* dir_;
  static test::MinisignKeyPair* alice_;
  static test::MinisignKeyPair* bob_;
};

test::TempDir* MinisignTest::dir_ = nullptr;
test::MinisignKeyPair* MinisignTest::alice_ = nullptr;
test::MinisignKeyPair* MinisignTest::bob_ = nullptr;

TEST_F(MinisignTest, KeyParsesInEveryAcceptedFormWithMinisignsKeyId) {
  const auto setting = alice_->setting();
  // With a 16-digit key id the .pub text is 113 bytes: a 56-byte comment line and a 57-byte key
  // line, newlines included. Base64 makes 38 groups of four from them, 152 characters.
  EXPECT_EQ(setting.size(), 152u);
  const auto line = alice_->public_text.substr(alice_->public_text.find('\n') + 1);
  for (const std::string& form : {setting, alice_->public_text, line}) {
    const auto k = MinisignKey::parse(form);
    ASSERT_TRUE(k.has_value()) << form;
    EXPECT_EQ(k->key_id_hex(), alice_->key_id());
  }
}

TEST_F(MinisignTest, BuildDefaultKeyIsAValidKeySetting) {
  // The build settings may take a key from the environment, so it is cleared to make sure the
  // built-in one is read.
  test::unset_env("VELMORA_UPDATE_PUBKEY");
  const auto setting = UpdaterSettings::from_build().public_key;
  EXPECT_EQ(setting.size(), 152u);
  EXPECT_TRUE(MinisignKey::parse(setting).has_value());
}

TEST_F(MinisignTest, RejectsMalformedKeys) {
  // The fourth entry is valid base64 under a proper comment, but its key line decodes to 5 bytes
  // where a minisign key has 42, so it has to fail on length.
  const std::string bad[] = {"", "not base64 at all!", base64("untrusted comment: x\n"), base64("untrusted comment: x\nRWQAAAA=\n"),
                             "RWQshort",
                             // a signature line where a key belongs: wrong algorithm and length
                             base64("untrusted comment: x\n" + sign(*alice_, false).substr(sign(*alice_, false).find('\n') + 1))};
  for (const auto& text : bad) {
    const auto k = MinisignKey::parse(text);
    ASSERT_FALSE(k.has_value()) << text;
    EXPECT_NE(k.error().message().find("not a valid minisign public key"), std::string::npos) << k.error().message();
  }
}

TEST_F(MinisignTest, VerifiesPrehashedAndLegacySignaturesAndCatchesTampering) {
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    const auto minisig = sign(*alice_, legacy);
    // The tool really produced the form under test: "Ed" encodes to "RW", "ED" to "RU".
    EXPECT_EQ(minisig.substr(minisig.find('\n') + 1, 2), legacy ? "RW" : "RU");
    EXPECT_TRUE(verified_trusted_comment(key(*alice_), kData, minisig).has_value());

    std::string tampered(kData);
    // Index 6 is the first e of "velmora"; flipping its lowest bit turns it into d. The length
    // stays the same, so only the content can give the change away.
    tampered[6] ^= 0x01;
    EXPECT_EQ(error_of(verified_trusted_comment(key(*alice_), tampered, minisig)),
              "the update signature does not match the downloaded file");
    EXPECT_EQ(verified_trusted_comment(key(*alice_), tampered, minisig).error().code(), "update-signature-mismatch");
    EXPECT_EQ(error_of(verified_trusted_comment(key(*alice_), std::string(kData) + "x", minisig)),
              "the update signature does not match the downloaded file");
  }
}

TEST_F(MinisignTest, RefusesASignatureFromAnotherKey) {
  const auto minisig = sign(*bob_, false);
  // Key ids are compared before the signature itself, which is why the message can name both keys
  // instead of reporting a plain mismatch.
  EXPECT_EQ(error_of(verified_trusted_comment(key(*alice_), kData, minisig)),
            "the update was signed with key " + bob_->key_id() + ", not with the trusted key " + alice_->key_id());
  EXPECT_EQ(verified_trusted_comment(key(*alice_), kData, minisig).error().code(), "update-signature-key");

  // Bob's signature relabelled with Alice's key id still fails on the key itself.
  auto forged_key = key(*alice_);
  // The mixed key keeps Alice's id but holds Bob's public bytes. Alice's signature then passes the
  // id comparison, and the refusal has to come from the signature check.
  forged_key.public_key = key(*bob_).public_key;
  EXPECT_EQ(error_of(verified_trusted_comment(forged_key, kData, sign(*alice_, false))),
            "the update signature does not match the downloaded file");
}

TEST_F(MinisignTest, RefusesATamperedTrustedComment) {
  for (const bool legacy : {false, true}) {
    auto minisig = sign(*alice_, legacy, "timestamp:1700000000 file:velmora");
    const auto at = minisig.find("timestamp:1700000000");
    ASSERT_NE(at, std::string::npos);
    // The 20 characters replaced are "timestamp:" and its ten digits. The file signature stays
    // valid; what breaks is the second, global signature, which covers the trusted comment.
    minisig.replace(at, 20, "timestamp:1900000000");
    EXPECT_EQ(error_of(verified_trusted_comment(key(*alice_), kData, minisig)), "the update signature's trusted comment does not verify");
  }
}

TEST_F(MinisignTest, RejectsMalformedSignatureTexts) {
  const auto good = sign(*alice_, false);
  // Returns the n-th line, counted from zero, without its newline, by stepping past n newlines
  // first.
  const auto line = [&](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = good.find('\n', start) + 1;
    return good.substr(start, good.find('\n', start) - start);
  };
  const std::string untrusted = line(0), sig = line(1), trusted = line(2), global = line(3);
  struct Case {
    const char* name;
    std::string text;
  };
  // Each text is the good four-line signature with one thing wrong. Cutting to 40 characters
  // leaves valid base64 of 30 bytes, so length is what fails there. Putting "RX" in front makes
  // the algorithm bytes "Et", which is neither "Ed" nor "ED".
  const Case cases[] = {
      {"empty", ""},
      {"three lines", untrusted + "\n" + sig + "\n" + trusted + "\n"},
      {"no untrusted comment", "comment\n" + sig + "\n" + trusted + "\n" + global + "\n"},
      {"signature not base64", untrusted + "\n" + "!!!!\n" + trusted + "\n" + global + "\n"},
      {"signature truncated", untrusted + "\n" + sig.substr(0, 40) + "\n" + trusted + "\n" + global + "\n"},
      {"unknown algorithm", untrusted + "\n" + "RX" + sig.substr(2) + "\n" + trusted + "\n" + global + "\n"},
      {"no trusted comment", untrusted + "\n" + sig + "\n" + "comment\n" + global + "\n"},
      {"global signature truncated", untrusted + "\n" + sig + "\n" + trusted + "\n" + global.substr(0, 40) + "\n"},
      {"trailing text", good + "more\n"},
  };
  for (const auto& c : cases) {
    const auto message = error_of(verified_trusted_comment(key(*alice_), kData, c.text));
    EXPECT_TRUE(message.starts_with("the update signature is malformed: ")) << c.name << ": " << message;
    // The page words it by its code; the English reason travels as the one value, for the
    // text only.
    const AppError e = verified_trusted_comment(key(*alice_), kData, c.text).error();
    EXPECT_EQ(e.code(), "update-signature-malformed") << c.name;
    // The single parameter must equal the message with its fixed prefix removed.
    EXPECT_EQ(e.params(), std::vector<std::string>{message.substr(std::string_view("the update signature is malformed: ").size())})
        << c.name;
  }
  // CRLF line ends, as a file edited on Windows would have, still verify.
  std::string crlf;
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_TRUE(verified_trusted_comment(key(*alice_), kData, crlf).has_value());
}

TEST_F(MinisignTest, RecordSignatureIsBase64OfTheMinisigText) {
  const auto minisig = sign(*alice_, false);
  EXPECT_EQ(decode_record_signature(base64(minisig)).value_or(""), minisig);
  // Text that is already a minisig is passed through unchanged, so a record may carry either form.
  EXPECT_EQ(decode_record_signature(minisig).value_or(""), minisig);
  EXPECT_EQ(decode_record_signature("").error().message(), "the update has no signature");
  EXPECT_EQ(decode_record_signature("").error().code(), "update-signature-missing");
  EXPECT_EQ(decode_record_signature("%%%").error().message(), "the update signature is malformed: not base64");
}

}  // namespace
}  // namespace velmora::updater
