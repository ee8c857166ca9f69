/*
 * Works out who is signed in from files in an application's home folder, and turns the answer into
 * JSON. For Claude, the scanned account entry comes first, then the login file's presence, which
 * can set signed_in but not clear it. Codex has presence alone, so its e-mail and organization
 * stay unset.
 */
#include "usage/account.h"

#include "base/json.h"
#include "platform/files.h"
#include "usage/json_cursor.h"

namespace velmora::usage {

json account_to_json(const AccountIdentity& a) {
  json j = json::object();
  // An unset value is written as null, so the key is there either way.
  j["email"] = a.email ? json(*a.email) : json(nullptr);
  j["organization"] = a.organization ? json(*a.organization) : json(nullptr);
  j["signedIn"] = a.signed_in;
  return j;
}

std::optional<AccountIdentity> claude_account_entry(std::string_view claude_json) {
  JsonCursor c(claude_json);
  if (!c.enter_object()) return std::nullopt;
  std::string_view key;
  while (c.next_key(key)) {
    if (key != "oauthAccount") {
      if (!c.skip_value()) return std::nullopt;
      continue;
    }
    if (!c.enter_object()) return std::nullopt;  // null after a sign-out
    AccountIdentity a;
    a.signed_in = true;
    while (c.next_key(key)) {
      if (key == "emailAddress") {
        // An empty string leaves the field unset, the same as a missing key.
        if (auto v = c.string_value(); v && !v->empty()) a.email = unescape_json_string(*v);
      } else if (key == "organizationName") {
        if (auto v = c.string_value(); v && !v->empty()) a.organization = unescape_json_string(*v);
      } else if (!c.skip_value()) {
        return std::nullopt;
      }
    }
    if (c.failed()) return std::nullopt;
    // The scan ends with the first entry; what follows it in the text plays no part.
    return a;
  }
  return std::nullopt;
}

AccountIdentity claude_account(const fs::path& claude_home) {
  AccountIdentity a;
  if (auto text = platform::read_regular_file(claude_home / ".claude.json")) {
    if (auto entry = claude_account_entry(*text)) a = *entry;
  }
  if (platform::file_type(claude_home / ".credentials.json") == platform::FileType::File) a.signed_in = true;
  return a;
}

AccountIdentity codex_account(const fs::path& codex_home) {
  AccountIdentity a;
  a.signed_in = platform::file_type(codex_home / "auth.json") == platform::FileType::File;
  return a;
}

}  // namespace velmora::usage
