#pragma once
// The page <-> shell wire format over web messages (the Windows shell, WebView2), on top of
// the envelopes of bridge_protocol.h. A web message has no reply channel of its own, so the
// page numbers its requests and the shell posts each reply back with the request's number:
//   page -> shell  {"id": N, "cmd": NAME, "args": {...}}
//   shell -> page  {"id": N, "reply": ENVELOPE}
//   shell -> page  {"event": NAME, "payload": VALUE}
// ui/src/lib/webviewTransport.ts is the page's side.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "shell/bridge_protocol.h"

namespace velmora::shell {

struct WebMessageRequest {
  // nullopt when the message carries no usable number: nothing can be answered then.
  std::optional<std::uint64_t> id;
  Result<BridgeCall> call;
};

// From the JSON text of the posted message; the same rejections as parse_bridge_request.
[[nodiscard]] WebMessageRequest parse_web_message(std::string_view message_json);
// JSON text of the reply to request `id`, ASCII only.
[[nodiscard]] std::string web_reply_message(std::uint64_t id, const json& envelope);
// JSON text of an event, ASCII only.
[[nodiscard]] std::string web_event_message(std::string_view name, const json& payload);

// What a shell answers for an asset request: the bundle's bytes, or a 404, with the headers
// both shells send (content type, policy, nosniff, no caching).
struct AssetResponse {
  int status = 200;
  std::string reason;
  std::string content_type;
  std::string body;
  // In order; the content type is among them.
  std::vector<std::pair<std::string, std::string>> headers;
};
// `uri` is the whole requested address; only addresses on `origin` are served.
[[nodiscard]] AssetResponse asset_response(std::string_view uri, std::string_view origin, const std::string& content_security_policy);

}  // namespace velmora::shell
