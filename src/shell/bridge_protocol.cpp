/*
 * Turns the page's JSON text into a checked command with arguments, and turns results, failures
 * and events back into JSON or script text. A request is parsed first, its command name can then
 * be tested against the shell's own operations, and the argument readers decode what those
 * operations take. Failures come back as error values that error_envelope can word for the page.
 * The functions share no mutable state, so they need no set order among themselves.
 */
#include "shell/bridge_protocol.h"

#include <array>

namespace velmora::shell {

namespace {
Unexpected<AppError> invalid(std::string_view why) { return fail(AppError::of<Err::InvalidBridgeRequest>(why)); }
Unexpected<AppError> invalid_args(std::string_view command, std::string_view key, std::string_view why) {
  return fail(AppError::of<Err::InvalidShellArguments>(command, key, why));
}
}  // namespace

Result<BridgeCall> parse_bridge_request(std::string_view message_json) {
  // The size is checked before parsing, so an oversized message costs no parse; exactly 1048576
  // bytes still passes.
  if (message_json.size() > kMaxBridgePayload) return invalid("payload larger than 1 MiB");
  json message = parse_json_or_discarded(message_json);
  if (message.is_discarded()) return invalid("message is not JSON");
  if (!message.is_object()) return invalid("message is not an object");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return invalid("missing string cmd");
  BridgeCall call;
  call.cmd = cmd->get<std::string>();
  if (call.cmd.empty()) return invalid("missing string cmd");
  // Missing or null args leave the call's default empty object, so the argument readers can look
  // up keys without checking the type first.
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return invalid("args is not an object");
    call.args = std::move(*args);
  }
  return call;
}

json ok_envelope(json value) {
  json j = json::object();
  j["ok"] = std::move(value);
  return j;
}

json err_envelope(std::string_view text, std::string_view code, const json& params) {
  json j = json::object();
  j["err"] = std::string(text);
  // Without a code the params are dropped too, leaving only err; with a code, params is always an
  // array, empty if the caller passed another type.
  if (code.empty()) return j;
  j["code"] = std::string(code);
  j["params"] = params.is_array() ? params : json::array();
  return j;
}

json error_envelope(const AppError& e) {
  json params = json::array();
  for (auto& p : e.params()) params.push_back(p);
  return err_envelope(e.message(), e.code(), params);
}

std::string event_script(std::string_view name, const json& payload) {
  json body = json::object();
  body["event"] = std::string(name);
  body["payload"] = payload;
  const std::string fn = "window." + std::string(kPageEventFunction);
  // The guard makes the script do nothing in a document that has not defined the function. Invalid
  // UTF-8 in the payload is replaced, where the default handler would throw.
  return fn + " && " + fn + "(" + body.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace) + ")";
}

bool is_shell_operation(std::string_view cmd) {
  static constexpr std::array kOps{ops::kUpdaterCheck, ops::kUpdaterDownloadAndInstall, ops::kProcessRestart,    ops::kProcessExit,
                                   ops::kWindowShow,   ops::kClipboardWriteText,        ops::kDialogChooseFolder};
  for (auto op : kOps) {
    if (cmd == op) return true;
  }
  return false;
}

Result<int> exit_code_arg(const json& args) {
  auto code = args.find("code");
  if (code == args.end() || code->is_null()) return 0;
  if (!code->is_number_integer()) return invalid_args("exit_app", "code", "expected an integer");
  // Read wide and range-checked before narrowing: 4294967296 is refused here, while a direct cast
  // to int could turn it into 0, a success status.
  auto v = code->get<long long>();
  if (v < 0 || v > 255) return invalid_args("exit_app", "code", "expected 0 to 255");
  return static_cast<int>(v);
}

Result<std::string> clipboard_text_arg(const json& args) {
  auto text = args.find("text");
  // Unlike the optional code and title, text must be present, and null is refused as a non-string;
  // an empty string is accepted.
  if (text == args.end()) return invalid_args("copy_text", "text", "missing required key text");
  if (!text->is_string()) return invalid_args("copy_text", "text", "expected a string");
  return text->get<std::string>();
}

Result<std::string> chooser_title_arg(const json& args) {
  auto title = args.find("title");
  if (title == args.end() || title->is_null()) return std::string();
  if (!title->is_string()) return invalid_args("choose_folder", "title", "expected a string");
  return title->get<std::string>();
}

}  // namespace velmora::shell
