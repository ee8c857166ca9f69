#pragma once
// Who a profile is signed in as, from the application's own non-secret account record: for
// Claude Code the account entry of its `.claude.json` (e-mail address, organisation); else
// only whether a login file is present. A login file is never opened, and of the account
// file nothing but the account entry is kept.
#include <filesystem>
#include <optional>
#include <string>

#include "base/json_fwd.h"

namespace velmora::usage {

namespace fs = std::filesystem;

struct AccountIdentity {
  std::optional<std::string> email;
  std::optional<std::string> organization;
  bool signed_in = false;
  friend bool operator==(const AccountIdentity&, const AccountIdentity&) = default;
};
// {"email", "organization", "signedIn"}
[[nodiscard]] json account_to_json(const AccountIdentity& a);

// CLAUDE_CONFIG_DIR's `.claude.json` "oauthAccount" and the presence of `.credentials.json`.
[[nodiscard]] AccountIdentity claude_account(const fs::path& claude_home);
// CODEX_HOME's `auth.json`: present or not (it holds tokens; it is never read).
[[nodiscard]] AccountIdentity codex_account(const fs::path& codex_home);
// The account entry out of a `.claude.json` text; nullopt when it has none.
[[nodiscard]] std::optional<AccountIdentity> claude_account_entry(std::string_view claude_json);

}  // namespace velmora::usage
