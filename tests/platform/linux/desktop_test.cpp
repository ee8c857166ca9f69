// The address check of open_url: only web addresses reach the desktop.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::platform {
namespace {

// Feeds open_url addresses it must refuse, each with an error that repeats the address in full.
TEST(OpenUrl, RefusesEverythingButWebAddresses) {
  // Besides other schemes, the list holds near misses: a single slash, no host, a space, and a
  // line break with a second address behind it.
  const std::vector<std::string> refused{
      "",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.org/",
      "mailto:a@example.org",
      "/usr/bin/xterm",
      "http:/example.org",
      "https://",
      "https://example.org/a b",
      "https://example.org/\nfile:///x",
      "data:text/html,x",
  };
  for (const auto& url : refused) {
    auto st = open_url(url);
    ASSERT_FALSE(st) << url;
    EXPECT_EQ(st.error().message(), "refusing to open non-web address: " + url);
  }
}

}  // namespace
}  // namespace velmora::platform
