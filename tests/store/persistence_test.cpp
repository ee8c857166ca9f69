// The written form of the profile list.
#include "store/owned_files.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "model/profile.h"

namespace velmora {
namespace {

TEST(StorePersistence, PrettyFormIsByteExact) {
  EXPECT_EQ(to_pretty_json(json::array()), "[]");
  Profile p;
  p.id = *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  p.app_kind = AppKind::CodexCli;
  p.name = "Caf\xC3\xA9 \"\xE4\xBB\x95\xE4\xBA\x8B\"\t";
  p.color = ProfileColor::Blue;
  p.data_dir = R"(C:\Users\u\AppData\Roaming\Velmora\Profiles\codex-cli\x)";
  p.wrapper_path = "/w/Caf\xC3\xA9.desktop";
  p.created_at = *parse_rfc3339("2025-03-07T09:41:05.123456700Z");
  p.last_launched_at = *parse_rfc3339("2025-03-08T00:00:00.250Z");
  json list = json::array({profile_to_json(p)});
  EXPECT_EQ(to_pretty_json(list),
            "[\n"
            "  {\n"
            "    \"id\": \"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\",\n"
            "    \"appKind\": \"codex-cli\",\n"
            "    \"name\": \"Caf\xC3\xA9 \\\"\xE4\xBB\x95\xE4\xBA\x8B\\\"\\t\",\n"
            "    \"color\": \"blue\",\n"
            "    \"dataDir\": \"C:\\\\Users\\\\u\\\\AppData\\\\Roaming\\\\Velmora\\\\Profiles\\\\codex-cli\\\\x\",\n"
            "    \"generatedAppPath\": \"/w/Caf\xC3\xA9.desktop\",\n"
            "    \"createdAt\": \"2025-03-07T09:41:05.123456700Z\",\n"
            "    \"lastLaunchedAt\": \"2025-03-08T00:00:00.250Z\"\n"
            "  }\n"
            "]");
}

}  // namespace
}  // namespace velmora
