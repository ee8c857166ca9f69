/*
 * Sets up an install test: an old program on disk, a signed new one, and a record offering it,
 * both served over loopback. install() has to run first, because it sets target_, from which the
 * server path, the package URL and the updater's settings follow. serve() can then be called again
 * to replace both answers, and expect_untouched() compares the folder with what install() put
 * there. The keys are shared by the suite, while the folder and the server belong to one test.
 */
#include "support/signed_release.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/json.h"

namespace velmora::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string release_record(const std::string& version, const std::string& url, const std::string& signature, const std::string& target) {
  json r = json::object();
  r["version"] = version;
  r["notes"] = "Faster launches.\nFixes.";
  r["pub_date"] = "2025-02-01T10:00:00Z";
  r["platforms"][target] = {{"url", url}, {"signature", signature}};
  return r.dump();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator has no set order, so the names are sorted to make lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TempDir* SignedReleaseTest::keys_ = nullptr;
MinisignKeyPair* SignedReleaseTest::key_ = nullptr;
MinisignKeyPair* SignedReleaseTest::other_key_ = nullptr;

// Once per suite: minisign's key generation is the slow part (seconds under Wine).
void SignedReleaseTest::SetUpTestSuite() {
  // The folder comes first, since both key pairs are written into it.
  keys_ = new TempDir();
  key_ = new MinisignKeyPair(make_key_pair(keys_->path(), "release"));
  other_key_ = new MinisignKeyPair(make_key_pair(keys_->path(), "stranger"));
}

void SignedReleaseTest::TearDownTestSuite() {
  delete key_;
  delete other_key_;
  delete keys_;
  // Suites derived from this fixture each run the set-up and tear-down, so no pointer to a deleted
  // key is left between them.
  key_ = other_key_ = nullptr;
  keys_ = nullptr;
}

void SignedReleaseTest::install(const std::string& name, std::string old_program, std::string new_program) {
  old_program_ = std::move(old_program);
  new_program_ = std::move(new_program);
  // Signing writes its files into dir_ itself; a subfolder keeps them out of the listing that
  // expect_untouched() checks.
  install_dir_ = dir_.path() / "installed";
  fs::create_directories(install_dir_);
  target_ = install_dir_ / name;
  write_file(target_, old_program_);
  signature_ = signature_for(*key_, new_program_);
  serve(new_program_, signature_);
}

std::string SignedReleaseTest::package_url() const { return server_.url("/" + target_.filename().string()); }

void SignedReleaseTest::serve(const std::string& package, const std::string& signature, const std::string& target, bool held) {
  server_.serve("/" + target_.filename().string(), {200, package, {}, held});
  // Only the package can be held: the record is answered at once, so an update check completes
  // while the download waits.
  server_.serve("/latest.json", {200, release_record("1.2.0", package_url(), signature, target), {}, false});
}

std::string SignedReleaseTest::signature_for(const MinisignKeyPair& key, std::string_view bytes, const std::string& comment,
                                             bool legacy) const {
  return record_signature(key, dir_.path(), bytes, comment, legacy);
}

updater::UpdaterSettings SignedReleaseTest::settings() const {
  updater::UpdaterSettings s;
  s.endpoint = server_.url("/latest.json");
  s.public_key = key_->setting();
  s.current_version = "1.1.5";
  s.target = updater::platform_target();
  s.executable = target_;
  s.connect_timeout = 5s;
  s.record_timeout = 10s;
  s.stall_timeout = 10s;
  return s;
}

void SignedReleaseTest::expect_untouched() const {
  EXPECT_EQ(read_file(target_), old_program_);
  // Comparing the whole listing also catches a temporary or backup file left beside the program.
  EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{target_.filename().string()});
}

}  // namespace velmora::test
