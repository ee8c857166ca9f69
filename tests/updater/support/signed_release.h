#pragma once
// A signed 1.2.0 release served from a loopback server, and an installed 1.1.5 program in a
// folder of its own for the updater to replace: the fixture of the install tests on both
// systems.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/updater/updater.h"
#include "support/minisign_tool.h"
#include "support/test_http_server.h"

namespace velmora::test {

// A release record offering `version` for `target`, with notes and a date.
[[nodiscard]] std::string release_record(const std::string& version, const std::string& url, const std::string& signature,
                                         const std::string& target = updater::platform_target());
// The sorted names in a folder.
[[nodiscard]] std::vector<std::string> names_in(const std::filesystem::path& dir);

class SignedReleaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // `old_program` installed as `name` in a folder of its own; `new_program` served at
  // "/<name>", signed by the release key as 1.2.0 for this system, and offered by
  // "/latest.json".
  void install(const std::string& name, std::string old_program, std::string new_program);
  // Serves `package` at the program's address and a record offering it with `signature` for
  // `target`; a held package stalls after its first bytes.
  void serve(const std::string& package, const std::string& signature, const std::string& target = updater::platform_target(),
             bool held = false);
  [[nodiscard]] std::string package_url() const;
  // Base64 of the .minisig text, as a release record carries it; signed as 1.2.0 for this
  // system unless another trusted comment is given.
  [[nodiscard]] std::string signature_for(const MinisignKeyPair& key, std::string_view bytes,
                                          const std::string& comment = "velmora 1.2.0 " + updater::platform_target(),
                                          bool legacy = false) const;
  // The loopback endpoint, the release key, version 1.1.5 of this system, the installed
  // program, and short limits.
  [[nodiscard]] updater::UpdaterSettings settings() const;
  // The installed program is exactly the old one, and nothing was left beside it.
  void expect_untouched() const;

  static TempDir* keys_;
  static MinisignKeyPair* key_;
  static MinisignKeyPair* other_key_;
  TempDir dir_;
  TestHttpServer server_;
  std::filesystem::path install_dir_;
  std::filesystem::path target_;
  std::string old_program_;
  std::string new_program_;
  std::string signature_;  // of new_program_, by the release key
};

}  // namespace velmora::test
