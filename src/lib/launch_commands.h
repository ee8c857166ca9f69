#pragma once
// Handlers of the launch, stop, launcher and desktop-hand-off commands (all inline).
#include "lib/commands.h"

namespace velmora::launch_commands {

[[nodiscard]] Result<json> generate_wrapper(CommandCall& c);
[[nodiscard]] Result<json> regenerate_all_wrappers(CommandCall& c);
[[nodiscard]] Result<json> launch_official(CommandCall& c);
[[nodiscard]] Result<json> launch_profile(CommandCall& c);
[[nodiscard]] Result<json> restart_profile(CommandCall& c);
[[nodiscard]] Result<json> stop_profile(CommandCall& c);
[[nodiscard]] Result<json> reveal_path(CommandCall& c);
[[nodiscard]] Result<json> open_external(CommandCall& c);

}  // namespace velmora::launch_commands
