#pragma once
// The velmora:// scheme: serves the page's embedded assets with the program's security
// headers, and is registered as a secure, CORS-enabled origin.
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

namespace velmora::shell {

class AssetScheme {
 public:
  AssetScheme(std::string content_security_policy, bool debug)
      : content_security_policy_(std::move(content_security_policy)), debug_(debug) {}
  AssetScheme(const AssetScheme&) = delete;
  AssetScheme& operator=(const AssetScheme&) = delete;

  // Serves the scheme in every page of `web`.
  void register_on(WebKitWebContext* web);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);

  std::string content_security_policy_;
  bool debug_;  // log every request with its status (VELMORA_DEBUG_BRIDGE)
};

}  // namespace velmora::shell
