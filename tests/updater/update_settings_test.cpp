// The environment may name another update server and key only in a build configured for
// tests; a release build trusts the built-in key alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/updater/updater.h"

namespace velmora::updater {
namespace {

TEST(UpdateSettingsFromEnvironment, HonouredOnlyWhereTheBuildAllowsIt) {
  ::setenv("VELMORA_UPDATE_ENDPOINT", "http://127.0.0.1:9/latest.json", 1);
  ::setenv("VELMORA_UPDATE_PUBKEY", "an attacker's key", 1);
  const UpdaterSettings built_in = UpdaterSettings::from_build(false);
  EXPECT_TRUE(built_in.endpoint.starts_with("https://")) << built_in.endpoint;
  EXPECT_EQ(built_in.public_key.size(), 152u);
  EXPECT_NE(built_in.public_key, "an attacker's key");

  EXPECT_EQ(build_honours_environment(), VELMORA_EXPECT_TEST_HOOKS != 0);
  const UpdaterSettings s = UpdaterSettings::from_build();
  if (VELMORA_EXPECT_TEST_HOOKS) {
    EXPECT_EQ(s.public_key, "an attacker's key");
  } else {
    EXPECT_EQ(s.public_key, built_in.public_key);
    EXPECT_EQ(s.endpoint, built_in.endpoint);
  }
  ::unsetenv("VELMORA_UPDATE_ENDPOINT");
  ::unsetenv("VELMORA_UPDATE_PUBKEY");
}

}  // namespace
}  // namespace velmora::updater
