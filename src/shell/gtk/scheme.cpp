#include "shell/gtk/scheme.h"

#include "base/log.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/shell_config.h"
#include "shell/web_message.h"

namespace velmora::shell {

namespace {

// g_bytes_new copies the body, so WebKit can go on reading after on_request() has returned and its
// answer is gone; the stream holds its own reference to the bytes.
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
  const AssetResponse answer = asset_response(uri ? uri : "", kAppOrigin, scheme->content_security_policy_);
  if (scheme->debug_) log_line(std::string("asset ") + (uri ? uri : "?") + " " + std::to_string(answer.status));
  GObjectPtr<GInputStream> stream = stream_of(answer.body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, answer.reason.c_str());
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  // The header list replaces what set_content_type stored, so the type goes in it as well;
  // without it a stylesheet is refused under nosniff.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace velmora::shell
