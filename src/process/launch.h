#pragma once
// Starting applications directly, without a wrapper: a profile's isolated instance and
// the official installation.
#include <optional>
#include <string>
#include <string_view>

#include "model/installed_app.h"
#include "model/profile.h"
#include "platform/programs.h"

namespace velmora {

inline constexpr std::string_view kWrapperFallbackPrefix = "wrapper generation failed, falling back to direct exec: ";

// The profile's variables pointing into its data folder: CLAUDE_CONFIG_DIR / CODEX_HOME,
// and for Claude Code ANTHROPIC_CONFIG_DIR inside that home (its Console sign-ins).
[[nodiscard]] platform::EnvVars isolation_env(const Profile& p);

// Desktop kinds with the data-directory switch (codex also with its variable), console
// tools in a terminal with the variable in the child's environment and
// "Velmora - <name>" as the window title.
// The first of the kind's variables that win over a profile's own login
// (ANTHROPIC_API_KEY, OPENAI_API_KEY, ...) that is set, non-empty, in this process's
// environment, which is what the programs Velmora starts inherit. Velmora never unsets it.
[[nodiscard]] std::optional<std::string> login_override_var(AppKind kind);
// "[velmora] VAR is set in this environment and overrides the login of profile NAME".
[[nodiscard]] std::string login_override_line(const std::string& var, const std::string& profile_name);

// A console tool starts in `start_folder` when given.
[[nodiscard]] Status start_directly(const Profile& profile, const InstalledApp& app,
                                    const std::optional<std::string>& start_folder = std::nullopt);
// The official application as installed: no switch, no variable.
[[nodiscard]] Status start_official(const InstalledApp& app);

}  // namespace velmora
