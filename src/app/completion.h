#pragma once
// Completion scripts for velmoractl: command names in the first place and, after `run`,
// profile names, which the scripts ask `velmoractl run --names` for at completion time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// "bash", "zsh" or "fish"; nullopt for any other shell. `commands` are plain identifiers.
[[nodiscard]] std::optional<std::string> completion_script(std::string_view shell, const std::vector<std::string>& commands);

}  // namespace velmora
