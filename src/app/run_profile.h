#pragma once
// `velmoractl run PROFILE [-- ARGS...]`: a profile's application in the caller's terminal
// and folder, with the same bookkeeping as a launch from the window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ctx.h"
#include "platform/programs.h"

namespace velmora {

class ShellPort;

// Which profile a terminal argument names, in this order: an id; a whole name (ASCII case
// folded) in any kind, or "KIND/NAME" within one kind; else a prefix of a name matched the
// same way. The first step with matches decides; more than one match there is an error
// that lists the candidates, as is no match at all.
[[nodiscard]] Result<Profile> find_profile_by_text(const std::vector<Profile>& profiles, std::string_view text);
// The same on the list as it is in profiles.json now.
[[nodiscard]] Result<Profile> resolve_profile_text(AppCtx& ctx, std::string_view text);

// A console tool to run in place of the caller.
struct ExecPlan {
  fs::path program;
  std::vector<std::string> args;
  platform::EnvVars env;  // the profile's variable
};

// Resolves the installation, creates the data and home folders and keeps the books
// (lastLaunchedAt, a "launched" history entry, lastLaunchedProfileId). A desktop kind is
// started here, detached, with the data-folder switch and `args`, and the result is empty; a
// console tool is returned as the plan to exec, since exec leaves no later moment.
[[nodiscard]] Result<std::optional<ExecPlan>> run_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id,
                                                          const std::vector<std::string>& args);
// Replaces this process with the plan; returns only when the program could not start.
[[nodiscard]] Status exec_plan(const ExecPlan& plan);

}  // namespace velmora
