#include "shell/gtk/scheme.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "shell/assets.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/shell_config.h"

namespace velmora::shell {

namespace {

GObjectPtr<GInputStream> stream_of(const std::string& body) {
  GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  return GObjectPtr<GInputStream>(g_memory_input_stream_new_from_bytes(bytes.get()));
}

}  // namespace

void AssetScheme::register_on(WebKitWebContext* web) {
  webkit_web_context_register_uri_scheme(web, std::string(kAppScheme).c_str(), &AssetScheme::on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* scheme = static_cast<AssetScheme*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const EmbeddedAsset* asset = nullptr;
  std::string key;
  if (uri && is_app_uri(uri)) {
    key = asset_key_for(webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/");
    asset = find_asset(key);
  }
  std::optional<std::string> body = asset ? inflate_asset(*asset) : std::nullopt;
  int status = 200;
  const char* reason = "OK";
  std::string_view mime = mime_type_for(key);
  if (!body) {
    status = 404;
    reason = "Not Found";
    mime = "text/plain";
    body = "not found";
  }
  if (scheme->debug_) std::fprintf(stderr, "[velmora] asset %s %d\n", uri ? uri : "?", status);
  GObjectPtr<GInputStream> stream = stream_of(*body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime).c_str());
  // The header list replaces what set_content_type stored, so the type goes in it as well;
  // without it a stylesheet is refused under nosniff.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(mime).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", scheme->content_security_policy_.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace velmora::shell
