/*
 * Decides which addresses the updater may use and builds the errors a download can end with. A
 * first address and a redirect target go through the same strict split, then pass with https, or
 * with plain http on a loopback host. The error builders only fill in an AppError; when one
 * applies is up to the caller.
 */
#include "shell/updater/fetch_common.h"

#include <optional>

namespace velmora::updater {
namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Scheme and host of an absolute "scheme://[user@]host[:port][/...]" address. No default
// scheme: "example.com/latest.json" must not silently become http.
std::optional<UrlParts> split_url(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UrlParts parts;
  // The scheme must start with a letter; digits, plus, minus and dot count only after it, so "h2"
  // passes and "2h" does not.
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = lower(url[i]);
    const bool letter = c >= 'a' && c <= 'z';
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && (i == 0 || !other)) return std::nullopt;
    parts.scheme += c;
  }
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // User information never names the host: "http://127.0.0.1@evil.example/" goes to evil.example.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  std::string_view rest;
  // An IPv6 address has colons of its own, so the port is sought only after the bracket:
  // "[::1]:8080" gives host "[::1]" and rest ":8080".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
  } else {
    const auto port = authority.find(':');
    host = authority.substr(0, port);
    rest = port == std::string_view::npos ? std::string_view{} : authority.substr(port);
  }
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    for (char c : rest.substr(1))
      if (c < '0' || c > '9') return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    // Another URL parser may read a backslash or percent sign differently, so such a host is
    // refused, not compared.
    if (static_cast<unsigned char>(c) <= ' ' || c == '\\' || c == '%') return std::nullopt;
    parts.host += lower(c);
  }
  return parts;
}

bool is_loopback_http(const std::optional<UrlParts>& p) {
  // Whole-host comparison on the lowercased name: "LOCALHOST" matches, "localhost.example" does
  // not.
  return p && p->scheme == "http" && (p->host == "127.0.0.1" || p->host == "[::1]" || p->host == "localhost");
}

std::string size_text(std::size_t bytes) {
  // Picks the largest unit that divides evenly, so the text is exact: 1572864 gives "1536 KiB",
  // 1500 gives "1500 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Status check_update_url(std::string_view url) {
  const auto parts = split_url(url);
  if (!parts) return fail(AppError::of<Err::UpdateUrlInvalid>(url));
  if (parts->scheme == "https" || is_loopback_http(parts)) return {};
  return fail(AppError::of<Err::UpdateUrlNotHttps>(url));
}

namespace fetch {

bool redirect_allowed(std::string_view from, std::string_view to) {
  const auto target = split_url(to);
  return target && (target->scheme == "https" || (is_loopback_http(target) && is_loopback_http(split_url(from))));
}

AppError too_large(const FetchOptions& options) { return AppError::of<Err::UpdateTooLarge>(size_text(options.max_bytes), options.what); }
AppError timed_out(const std::string& detail) { return AppError::of<Err::UpdateTimeout>(detail); }
AppError unreachable(const std::string& detail, std::string_view reason) {
  // The page words the reason itself; the library's sentence stays in the English text only.
  return AppError::of<Err::UpdateUnreachable>(reason, detail);
}
AppError failed(const FetchOptions& options, const std::string& detail) {
  return AppError::of<Err::UpdateDownloadFailed>(options.what, detail);
}
AppError cannot_start(const FetchOptions& options) { return AppError::of<Err::UpdateCannotStart>(options.what); }
AppError redirect_without_location(long status, const std::string& url) {
  return AppError::of<Err::UpdateRedirectNoLocation>(std::to_string(status), url);
}
AppError redirect_refused(const std::string& to) { return AppError::of<Err::UpdateRedirectNotHttps>(to); }
AppError too_many_redirects() { return AppError::of<Err::UpdateTooManyRedirects>(); }
AppError http_status(long status, const FetchOptions& options, const std::string& url) {
  return AppError::of<Err::UpdateHttpStatus>(std::to_string(status), options.what, url);
}

}  // namespace fetch
}  // namespace velmora::updater
