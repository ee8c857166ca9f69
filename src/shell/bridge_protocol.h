#pragma once
// The page <-> shell wire format (docs/bridge.md): request parsing, reply envelopes, and
// the script that delivers an event. Pure; the GTK bridge feeds it JSON text.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"

namespace velmora::shell {

inline constexpr std::size_t kMaxBridgePayload = 1024 * 1024;
inline constexpr std::string_view kBridgeHandlerName = "velmora";
inline constexpr std::string_view kPageEventFunction = "__velmoraEvent";

struct BridgeCall {
  std::string cmd;
  json args = json::object();
};
// From the JSON text of the posted message; a request that cannot be read is invalid input
// whose text is the whole error the page receives.
[[nodiscard]] Result<BridgeCall> parse_bridge_request(std::string_view message_json);

[[nodiscard]] json ok_envelope(json value);
// A failure's text with its stable code and the values its text inserts, for the page to
// word in the user's language (a Reply of the dispatcher); an empty code gives the plain
// envelope. Failures of the shell itself go through error_envelope, so they carry a code.
[[nodiscard]] json err_envelope(std::string_view text, std::string_view code, const json& params);
[[nodiscard]] json error_envelope(const AppError& e);

// "window.__velmoraEvent && window.__velmoraEvent({...})", ASCII-only so that no character
// of the payload can end the script early.
[[nodiscard]] std::string event_script(std::string_view name, const json& payload);

// Names of the shell's own operations, which are not back-end commands (app/commands.h).
namespace ops {
inline constexpr std::string_view kUpdaterCheck = "check_for_update";
inline constexpr std::string_view kUpdaterDownloadAndInstall = "install_update";
inline constexpr std::string_view kProcessRestart = "restart_app";
inline constexpr std::string_view kProcessExit = "exit_app";
inline constexpr std::string_view kWindowShow = "show_window";
inline constexpr std::string_view kClipboardWriteText = "copy_text";
inline constexpr std::string_view kDialogChooseFolder = "choose_folder";
}  // namespace ops
[[nodiscard]] bool is_shell_operation(std::string_view cmd);

// Decoded arguments of the shell operations; an unusable one is invalid input.
[[nodiscard]] Result<int> exit_code_arg(const json& args);
[[nodiscard]] Result<std::string> clipboard_text_arg(const json& args);
// The chooser's title; empty when not given.
[[nodiscard]] Result<std::string> chooser_title_arg(const json& args);

}  // namespace velmora::shell
