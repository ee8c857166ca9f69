/*
 * Fetches an address into memory over HTTPS with libcurl, with plain HTTP admitted for loopback
 * hosts. http_get first passes the address through check_update_url, then runs one request per hop
 * on a single easy handle. During a request libcurl feeds the body to on_data, which fills that
 * hop's Sink up to the byte limit. Afterwards http_get turns the curl result and the HTTP status
 * into an error, the finished body or the next hop. Both the first address and each redirect
 * target are judged through split_url, so the two checks see scheme and host in the same
 * normalized form.
 */
#include "shell/updater/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace velmora::updater {
namespace {

// Counts requests: redirects answered at hops 0 to 3 are followed, and one at hop 4 gives 4 + 1 >=
// 5 and ends in an error.
constexpr int kMaxRedirects = 5;

// call_once makes threads that arrive during the first call wait until the global setup has
// finished, so none of them uses libcurl half initialized.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

std::optional<UrlParts> split_url(std::string_view url) {
  ensure_curl();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::nullopt;
  const std::string text(url);
  // No default scheme: "example.com/latest.json" must not silently become http.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
    char* value = nullptr;
    if (curl_url_get(handle.get(), part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
    *out = value;
    // curl_url_get allocates the string, so it is copied first and then released with libcurl's
    // own free.
    curl_free(value);
  }
  for (auto& c : parts.scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (auto& c : parts.host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return parts;
}

// Compares whole, lower-case names, so "localhost.example" does not pass as loopback.
bool is_loopback_host(const std::string& host) {
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

bool is_loopback_http(const std::optional<UrlParts>& p) {
  return p && p->scheme == "http" && is_loopback_host(p->host);
}

// Shared by http_get and on_data through CURLOPT_WRITEDATA. Each hop gets a fresh one, which keeps
// a redirect's body out of the final result.
struct Sink {
  std::string body;
  std::size_t max_bytes = 0;
  bool too_large = false;
};

// A body of exactly max_bytes is accepted: with a limit of 10 and 8 bytes held, 2 more fit, while
// 3 are refused without storing any of them.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR
  }
  sink->body.append(data, n);
  return n;
}

// Uses a larger unit only when it divides evenly: 1048576 is "1 MiB", 2048 is "2 KiB", 1536 stays
// "1536 bytes".
std::string size_text(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

bool is_unreachable(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Status check_update_url(std::string_view url) {
  const auto parts = split_url(url);
  if (!parts) return fail(AppError::message("the update address is not a valid URL: " + std::string(url)));
  if (parts->scheme == "https" || is_loopback_http(parts)) return {};
  return fail(AppError::message("refusing the non-HTTPS update address " + std::string(url)));
}

Result<std::string> http_get(const std::string& url, const FetchOptions& options) {
  if (auto ok = check_update_url(url); !ok) return fail(ok.error());
  ensure_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail(AppError::message("could not start the " + options.what + " download"));

  std::string current = url;
  for (int hop = 0;; ++hop) {
    Sink sink;
    sink.max_bytes = options.max_bytes;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    // Drops the previous hop's options, which point at a Sink and error buffer that no longer
    // exist, but keeps open connections for reuse.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, current.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked below
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Acts on a size the server declares; on_data enforces the limit when none is declared.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
    // Applies to each request separately, so every redirect starts a new allowance; 0 means no
    // limit.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());

    const CURLcode rc = curl_easy_perform(h);
    // Tested before the general failure branch, because an abort by on_data arrives as
    // CURLE_WRITE_ERROR and would otherwise read as an ordinary download failure.
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      return fail(AppError::message("the " + options.what + " is larger than the " + size_text(options.max_bytes) +
                                    " limit"));
    }
    if (rc != CURLE_OK) {
      const std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
      if (rc == CURLE_OPERATION_TIMEDOUT)
        return fail(AppError::coded("update-timeout", "could not reach the update server: " + detail, {detail}));
      if (is_unreachable(rc)) return fail(AppError::coded("update-unreachable", "could not reach the update server: " + detail, {detail}));
      return fail(AppError::message("the " + options.what + " download failed: " + detail));
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
      char* location = nullptr;
      // libcurl has already resolved a relative Location to an absolute address. The string
      // belongs to the handle, so it is copied before the next reset.
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
      if (location == nullptr) {
        return fail(AppError::message("the update server answered HTTP " + std::to_string(status) +
                                      " without a location for " + current));
      }
      const std::string next = location;
      const auto target = split_url(next);
      // Never downgrade: plain HTTP only when the whole exchange stays on loopback.
      const bool allowed = target && (target->scheme == "https" || (is_loopback_http(target) && is_loopback_http(split_url(current))));
      if (!allowed) return fail(AppError::message("refusing the update server's redirect to the non-HTTPS address " + next));
      if (hop + 1 >= kMaxRedirects) return fail(AppError::message("the update server redirected too many times"));
      current = next;
      continue;
    }
    // libcurl reports a 404 as CURLE_OK here, so HTTP failures are caught by status and their
    // bodies discarded.
    if (status < 200 || status >= 300) {
      return fail(AppError::coded("update-http-status",
                                  "the update server answered HTTP " + std::to_string(status) + " for the " + options.what + " at " + current,
                                  {std::to_string(status)}));
    }
    return std::move(sink.body);
  }
}

}  // namespace velmora::updater
