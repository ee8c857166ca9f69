/*
 * Translates between the page's JSON messages and the shell, and answers the page's asset
 * requests. A request's id is read apart from its content, and web_reply_message() sends an id
 * back with the reply so that the page can match the two. Events carry a name instead of an id.
 */
#include "shell/web_message.h"

#include "shell/assets.h"
#include "shell/shell_config.h"

namespace velmora::shell {

namespace {

// Largest integer a page's number survives exactly as (2^53).
constexpr std::uint64_t kMaxExactNumber = 9007199254740992ULL;

std::string ascii_json(const json& j) { return j.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace); }

}  // namespace

WebMessageRequest parse_web_message(std::string_view message_json) {
  WebMessageRequest request{std::nullopt, parse_bridge_request(message_json)};
  // The size was checked above; a message that is not an object has no number either.
  if (message_json.size() > kMaxBridgePayload) return request;
  json message = parse_json_or_discarded(message_json);
  if (!message.is_object()) return request;
  auto id = message.find("id");
  if (id == message.end()) return request;
  if (id->is_number_unsigned() && id->get<std::uint64_t>() <= kMaxExactNumber) {
    request.id = id->get<std::uint64_t>();
  } else if (id->is_number_float()) {
    const double d = id->get<double>();
    // The range is tested first because casting a double that does not fit the integer is
    // undefined. 3.0 is accepted as 3; 3.5 changes in the round trip and leaves the id unset.
    if (d >= 0 && d <= static_cast<double>(kMaxExactNumber) && d == static_cast<double>(static_cast<std::uint64_t>(d))) {
      request.id = static_cast<std::uint64_t>(d);
    }
  }
  return request;
}

std::string web_reply_message(std::uint64_t id, const json& envelope) {
  json j = json::object();
  j["id"] = id;
  j["reply"] = envelope;
  return ascii_json(j);
}

std::string web_event_message(std::string_view name, const json& payload) {
  json j = json::object();
  j["event"] = std::string(name);
  j["payload"] = payload;
  return ascii_json(j);
}

AssetResponse asset_response(std::string_view uri, std::string_view origin, const std::string& content_security_policy) {
  AssetResponse r;
  std::optional<std::string> body;
  std::string key;
  if (is_uri_on_origin(uri, origin)) {
    // Cutting by origin.size() relies on the origin test just passed.
    key = asset_key_for(uri.substr(origin.size()));
    if (const EmbeddedAsset* asset = find_asset(key)) body = inflate_asset(*asset);
  }
  if (body) {
    r.status = 200;
    r.reason = "OK";
    r.content_type = std::string(mime_type_for(key));
    r.body = std::move(*body);
  } else {
    r.status = 404;
    r.reason = "Not Found";
    r.content_type = "text/plain";
    r.body = "not found";
  }
  // Set for both outcomes, so the 404 answer carries the same policy as an asset.
  r.headers = {{"Content-Type", r.content_type},
               {"Content-Security-Policy", content_security_policy},
               {"X-Content-Type-Options", "nosniff"},
               {"Cache-Control", "no-store"}};
  return r;
}

}  // namespace velmora::shell
