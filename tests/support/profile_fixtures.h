#pragma once
// Small profile values the tests share: a record with every member set, ids that read as
// their number, and a profile of a kind and name.
#include <cstdint>
#include <string>
#include <utility>

#include "model/profile.h"

namespace velmora::testing {

// One profile as profiles.json holds it, every member set, in file order.
inline json full_profile() {
  return json::parse(R"({
    "id": "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c",
    "appKind": "codex-cli",
    "name": "Work",
    "color": "green",
    "dataDir": "/home/u/.config/Velmora/Profiles/codex-cli/3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c",
    "generatedAppPath": "/home/u/.local/share/applications/velmora/codex-cli/Work.desktop",
    "createdAt": "2025-03-07T09:41:05.123456700Z",
    "lastLaunchedAt": "2025-03-08T10:00:00Z"
  })");
}

// A version-4 id whose last byte is n.
inline Uuid id_n(int n) {
  Uuid u;
  u.bytes[15] = static_cast<std::uint8_t>(n);
  u.bytes[6] = 0x40;
  u.bytes[8] = 0x80;
  return u;
}

// A profile of that kind and name with a new id; nothing else set.
inline Profile make_profile(AppKind kind, std::string name) {
  Profile p;
  p.id = new_profile_id().value();
  p.app_kind = kind;
  p.name = std::move(name);
  return p;
}

}  // namespace velmora::testing
